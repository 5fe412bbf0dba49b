// The URL-opener plug-in's commands. A launcher is started by a task, off the main thread, and
// waited for by the shell's child watch, so that no worker is held however long it runs.
#include "casement_opener/opener.hpp"

#include "casement_opener/system_opener.hpp"
#include "url_scope.hpp"

#include <casement/runtime.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace casement_opener {

namespace scripts {
extern const std::string_view link_click_js;
}  // namespace scripts

namespace {

using casement::Invoke;

// A string argument of the call's JSON object: absent gives nothing, any other type an error text.
std::optional<std::string> string_argument(const Invoke& invoke, const char* name, std::string& error) {
  const auto* args = std::get_if<nlohmann::json>(&invoke.payload);
  if (!args || !args->is_object()) {
    error = casement::argument_error(invoke.command, name, "the arguments must be an object");
    return std::nullopt;
  }
  auto found = args->find(name);
  if (found == args->end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    error = casement::argument_error(invoke.command, name, "expected a string");
    return std::nullopt;
  }
  return found->get<std::string>();
}

void launch(std::string target, casement::Reply reply) {
  casement::spawn([target = std::move(target), reply = std::move(reply)] {
    open_url(target, [reply](casement::Result<void> opened) {
      if (opened) {
        reply.resolve(nullptr);
      } else {
        reply.reject(opened.error().message);
      }
    });
  });
}

class OpenerPlugin final : public casement::Plugin {
 public:
  explicit OpenerPlugin(Options options) : m_options(options) {}

  std::string_view name() const override { return "opener"; }

  std::vector<std::string> page_scripts() const override {
    if (!m_options.link_click_script) return {};
    return {std::string(scripts::link_click_js)};
  }

  bool handle(std::string_view command, Invoke& invoke, const casement::AppHandle& app) override {
    if (command == "open_url") {
      open_url_command(invoke, app);
      return true;
    }
    if (command == "reveal_item_in_dir") {
      reveal_command(invoke);
      return true;
    }
    return false;
  }

 private:
  static void open_url_command(Invoke& invoke, const casement::AppHandle& app) {
    std::string error;
    auto url = string_argument(invoke, "url", error);
    if (!error.empty()) return invoke.reply.reject(error);
    if (!url) return invoke.reply.reject(casement::argument_error(invoke.command, "url", "missing"));
    auto with = string_argument(invoke, "with", error);
    if (!error.empty()) return invoke.reply.reject(error);

    // The global scope and the scopes of the grants that let this call through.
    const auto& tables = app.context().permission_tables;
    casement::ScopeLists scope;
    if (const auto* global = tables.global_scope("opener")) scope = *global;
    for (const auto& grant : invoke.grants) {
      if (!grant.scope_id) continue;
      if (const auto* own = tables.command_scope(*grant.scope_id)) {
        scope.allow.insert(scope.allow.end(), own->allow.begin(), own->allow.end());
        scope.deny.insert(scope.deny.end(), own->deny.begin(), own->deny.end());
      }
    }
    auto allowed = casement::opener::check_url_scope(scope, *url, with ? std::optional<std::string_view>(*with)
                                                                        : std::nullopt);
    if (!allowed) return invoke.reply.reject(allowed.error().message);
    launch(*url, invoke.reply);
  }

  // The desktop's file manager shows the folder that holds the item.
  static void reveal_command(Invoke& invoke) {
    std::string error;
    auto path = string_argument(invoke, "path", error);
    if (!error.empty()) return invoke.reply.reject(error);
    if (!path || path->empty()) return invoke.reply.reject(casement::argument_error(invoke.command, "path", "missing"));
    const std::filesystem::path item(*path);
    std::error_code status;
    if (!item.is_absolute() || !std::filesystem::exists(item, status)) {
      return invoke.reply.reject("Not a path of an existing item: " + *path);
    }
    launch(item.parent_path().string(), invoke.reply);
  }

  Options m_options;
};

}  // namespace

std::unique_ptr<casement::Plugin> plugin(Options options) { return std::make_unique<OpenerPlugin>(options); }

}  // namespace casement_opener
