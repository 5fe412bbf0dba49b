// Puts the application together: plug-ins get their settings in registration order, and the
// page scripts are composed once into the one script every page receives.
#include "casement/builder.hpp"

#include "app_core.hpp"

#include <exception>
#include <set>

namespace casement {

namespace scripts {
extern const std::string_view bridge_js;
extern const std::string_view drag_region_js;
}  // namespace scripts

namespace {

// The place in the bridge script where the page scripts go; without it, compose_script returns the
// bridge script with no page script in it.
constexpr std::string_view page_scripts_marker = "/*CASEMENT_PAGE_SCRIPTS*/";

// Each script runs in its own function with the private invoke, so that one that throws leaves
// the others working.
std::string compose_script(const std::vector<std::string>& page_scripts) {
  std::string inner;
  for (const auto& script : page_scripts) {
    inner += "try {\n(function (invoke) {\n";
    // The newline keeps a script that ends in a line comment from commenting out the closing of
    // its wrapper.
    inner += script;
    inner += "\n})(invoke);\n} catch (error) { console.error(error); }\n";
  }
  std::string script(scripts::bridge_js);
  auto at = script.find(page_scripts_marker);
  // Only the first occurrence of the marker is replaced.
  if (at != std::string::npos) script.replace(at, page_scripts_marker.size(), inner);
  return script;
}

}  // namespace

Builder::Builder(BackendFactory backend) : m_backend(std::move(backend)) {}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  // A null plug-in is left out, not stored.
  if (plugin) m_plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  m_invoke_handler = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  m_setup = std::move(hook);
  return *this;
}

Result<App> Builder::build(AppContext context) && {
  auto core = std::make_shared<detail::AppCore>();
  // The weak self-reference lets handles and replies reach the core later without a cycle keeping
  // it alive.
  core->self = core;
  core->app_context = std::move(context);
  core->plugins = std::move(m_plugins);
  core->invoke_handler = std::move(m_invoke_handler);
  core->setup = std::move(m_setup);

  std::set<std::string, std::less<>> names;
  AppHandle handle(core);
  const auto& settings = core->app_context.configuration.plugins;
  for (const auto& plugin : core->plugins) {
    const std::string name(plugin->name());
    // A duplicate is found only when its turn comes, so earlier plug-ins have already been
    // initialised when the build fails.
    if (!names.insert(name).second) return fail(ErrorCode::invalid_argument, "plugin `" + name + "` is registered twice");
    auto member = settings.find(name);
    Result<void> outcome;
    try {
      // A plug-in with no configuration member gets nullptr; anything it throws becomes a
      // plugin_settings error.
      outcome = plugin->initialize(handle, member == settings.end() ? nullptr : &member->second);
    } catch (const std::exception& error) {
      outcome = fail(ErrorCode::plugin_settings, error.what());
    } catch (...) {
      outcome = fail(ErrorCode::plugin_settings, "unknown failure");
    }
    if (!outcome) {
      return fail(ErrorCode::plugin_settings,
                  "failed to initialize plugin `" + name + "`: " + outcome.error().message);
    }
  }

  // The drag-region script always comes first, then each plug-in's scripts in registration order.
  std::vector<std::string> page_scripts{std::string(scripts::drag_region_js)};
  for (const auto& plugin : core->plugins) {
    for (auto& script : plugin->page_scripts()) page_scripts.push_back(std::move(script));
  }
  core->script = compose_script(page_scripts);

  // The backend is created only after every plug-in has initialised, so a failed build never
  // creates one.
  if (m_backend) core->backend = m_backend();
  if (!core->backend) return fail(ErrorCode::internal, "no window backend is available");
  return App(std::move(core));
}

}  // namespace casement
