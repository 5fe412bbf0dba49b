// The bridge's routing: who may call, the permission check, and where a call goes; every call
// is answered exactly once, on the main thread.
#include "app_core.hpp"
#include "serving.hpp"

#include <json_guard/json_guard.hpp>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace casement::detail {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

bool starts_with_prefix_and_boundary(std::string_view url, std::string_view prefix) {
  if (!url.starts_with(prefix)) return false;
  // "casement://localhost" itself, or followed by a path, query or fragment; never
  // "casement://localhost.example" or "casement://localhost@elsewhere".
  if (url.size() == prefix.size()) return true;
  const char next = url[prefix.size()];
  return prefix.ends_with('/') || next == '/' || next == '?' || next == '#';
}

std::string json_text(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads a message only as far as its top-level member "cmd" and gives that member's text: all a
// refusal needs of a message from a page that reaches no command. Nothing is built, and the read
// stops at the name, at the first thing that makes the text no bridge message, or at its end.
class CommandName final : public nlohmann::json_sax<nlohmann::json> {
 public:
  static std::optional<std::string> of(std::string_view message) {
    CommandName reader;
    nlohmann::json::sax_parse(message, &reader);
    return std::move(reader.m_name);
  }

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& text) override {
    if (m_at_name) m_name = std::move(text);
    return scalar();
  }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return m_depth > 0 && open(); }
  bool key(string_t& name) override {
    if (m_depth == 1) m_at_name = name == "cmd";
    return true;
  }
  bool end_object() override { return --m_depth > 0; }
  bool end_array() override { return --m_depth > 0; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

 private:
  // The message must be an object, and the value of "cmd" a text; either way the read ends there.
  bool scalar() const { return m_depth > 0 && !m_at_name; }
  bool open() {
    if (m_at_name) return false;
    ++m_depth;
    return true;
  }

  std::size_t m_depth = 0;
  bool m_at_name = false;
  std::optional<std::string> m_name;
};

// One pending answer. Its destructor answers for a call that everybody dropped unanswered.
struct PendingAnswer {
  std::weak_ptr<AppCore> core;
  std::string command;
  BackendHost::Deliver deliver;
  std::atomic<bool> done{false};

  void send(bool resolved, std::string text) {
    if (done.exchange(true)) return;
    auto owner = core.lock();
    if (!owner || !owner->backend) return;
    if (std::this_thread::get_id() == owner->main_thread) {
      deliver(resolved, std::move(text));
      return;
    }
    owner->backend->dispatch([deliver = std::move(deliver), resolved, text = std::move(text)]() mutable {
      deliver(resolved, std::move(text));
    });
  }

  ~PendingAnswer() {
    if (!done) send(false, json_text("Command " + command + " ended without an answer"));
  }
};

}  // namespace

std::string AppCore::start_url(const WindowSettings& window) const {
#ifdef CASEMENT_DEVELOPMENT
  if (app_context.configuration.build.dev_url) return *app_context.configuration.build.dev_url;
#endif
  std::string_view path = window.url;
  while (path.starts_with('/')) path.remove_prefix(1);
  // The page is opened at its folder, not under its file name, so that the page's router
  // starts at "/"; serving answers the folder with its index.html.
  if (path == "index.html" || path.ends_with("/index.html")) path.remove_suffix(std::string_view("index.html").size());
  return std::string(app_origin) + "/" + std::string(path);
}

bool AppCore::is_own_url(std::string_view url) const {
#ifdef CASEMENT_DEVELOPMENT
  if (const auto& dev = app_context.configuration.build.dev_url) return starts_with_prefix_and_boundary(url, *dev);
#endif
  return starts_with_prefix_and_boundary(url, app_origin);
}

std::optional<ServedAsset> AppCore::serve(std::string_view path) const {
  if (!app_context.assets) return std::nullopt;
  return serve_asset(*app_context.assets, app_context.configuration.security, path);
}

void AppCore::on_ready() {
  if (run_event) run_event(RunEvent::ready);
  if (setup_done) return;
  setup_done = true;
  if (!setup) return;
  Result<void> outcome;
  try {
    AppHandle handle(self.lock());
    outcome = setup(handle);
  } catch (const std::exception& error) {
    outcome = fail(ErrorCode::internal, error.what());
  } catch (...) {
    outcome = fail(ErrorCode::internal, "unknown failure");
  }
  if (!outcome) {
    std::fprintf(stderr, "casement: the setup hook failed: %s\n", outcome.error().message.c_str());
    std::fflush(stderr);
    _exit(101);
  }
}

Reply AppCore::make_reply(std::string command, Deliver deliver) {
  auto pending = std::make_shared<PendingAnswer>();
  pending->core = self;
  pending->command = std::move(command);
  pending->deliver = std::move(deliver);
  return Reply([pending](bool resolved, std::string text) { pending->send(resolved, std::move(text)); });
}

void AppCore::on_message(std::string_view page_url, std::string_view window_label, std::string_view message,
                         Deliver deliver) {
  // Any script of the page may post anything: the message is read within the limits of size,
  // depth and number of values, and its arguments are moved, never copied, so no recursion meets
  // what the page nested.
  if (message.size() > max_message_bytes) return deliver(false, json_text("invalid bridge message"));

  CallOrigin origin;
  origin.kind = is_own_url(page_url) ? OriginKind::local : OriginKind::remote;
  // Another frame's message, or one from a page that is not the application's, reaches no
  // command; it is refused by its name alone, before the window's thread spends a parse on it.
  if (origin.kind != OriginKind::local) {
    const auto name = CommandName::of(message);
    return deliver(false, json_text(name ? "Command " + *name + " not allowed by ACL" : "invalid bridge message"));
  }

  auto decoded = json_guard::parse(message, max_message_values);
  const auto command = decoded && decoded->is_object() ? decoded->find("cmd") : nlohmann::json::iterator();
  if (!decoded || !decoded->is_object() || command == decoded->end() || !command->is_string()) {
    deliver(false, json_text("invalid bridge message"));
    return;
  }
  Invoke invoke;
  invoke.command = std::move(command->get_ref<std::string&>());
  auto args = decoded->find("args");
  invoke.payload = args != decoded->end() ? std::move(*args) : nlohmann::json::object();
  invoke.reply = make_reply(invoke.command, std::move(deliver));

  origin.url = std::string(page_url);
  origin.window_label = std::string(window_label);
  origin.webview_label = std::string(window_label);
  route(origin, std::move(invoke));
}

Plugin* AppCore::find_plugin(std::string_view name) const {
  for (const auto& plugin : plugins) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

void AppCore::route(const CallOrigin& origin, Invoke invoke) {
  const std::string name = invoke.command;
  const Reply reply = invoke.reply;
  try {
    // Only the application's own pages reach any command, the host's unchecked ones included.
    if (origin.kind != OriginKind::local) return reply.reject("Command " + name + " not allowed by ACL");

    if (!std::string_view(name).starts_with(plugin_prefix)) {
      if (invoke_handler && invoke_handler(invoke)) return;
      return reply.reject("Command " + name + " not found");
    }

    Result<std::vector<CommandGrant>> grants;
    {
      std::lock_guard lock(permissions_lock);
      grants = app_context.permission_tables.check(name, origin);
    }
    if (!grants) return reply.reject(grants.error().message);
    invoke.grants = std::move(*grants);

    std::string_view key = std::string_view(name).substr(plugin_prefix.size());
    const auto bar = key.find('|');
    if (bar == std::string_view::npos) return reply.reject("Command " + name + " not found");
    const std::string_view group = key.substr(0, bar);
    const std::string_view command = key.substr(bar + 1);

    if (is_core_group(group)) return handle_core_command(*this, group, command, origin, invoke);
    if (Plugin* plugin = find_plugin(group)) {
      if (plugin->handle(command, invoke, AppHandle(self.lock()))) return;
    }
    reply.reject("Command " + name + " not found");
  } catch (const std::exception& error) {
    reply.reject(std::string(error.what()));
  } catch (...) {
    reply.reject("Command " + name + " failed");
  }
}

}  // namespace casement::detail
