// The shell's own command groups. Only what the page's granted scripts and the app's identity
// need is built; every other granted core command is answered as not found.
#include "app_core.hpp"

#include <array>

namespace casement::detail {

namespace {

constexpr std::array<std::string_view, 9> core_groups{"app",  "event",     "image", "menu",  "path",
                                                       "resources", "tray", "webview", "window"};

}  // namespace

// True only for an exact, case-sensitive match with one of the nine names, so an empty group or a
// different case is not a core group.
bool is_core_group(std::string_view group) {
  for (auto known : core_groups) {
    if (known == group) return true;
  }
  return false;
}

// Every path answers through the reply exactly once: each handled command returns straight from
// its resolve or reject, and everything else falls through to the final reject.
void handle_core_command(AppCore& core, std::string_view group, std::string_view command,
                         const CallOrigin& origin, Invoke& invoke) {
  const auto& context = core.app_context;
  const Reply& reply = invoke.reply;
  if (group == "app") {
    if (command == "name") return reply.resolve(context.package_identity.name);
    if (command == "version") return reply.resolve(context.package_identity.version.to_string());
    if (command == "identifier") return reply.resolve(context.configuration.identifier);
    if (command == "casement_version") return reply.resolve(std::string(casement_version));
  } else if (group == "window") {
    if (command == "title") {
      // The window is looked up by the label of the window the call came from, not by any argument
      // the page passes.
      if (auto title = core.backend->window_title(origin.window_label)) return reply.resolve(*title);
      return reply.reject("window not found: " + origin.window_label);
    }
    if (command == "internal_toggle_maximize") {
      if (core.backend->toggle_maximize(origin.window_label)) return reply.resolve(nullptr);
      return reply.reject("window not found: " + origin.window_label);
    }
  } else if (group == "webview") {
    if (command == "internal_toggle_devtools") {
      // The backend's result is not checked here, so this resolves with null even when the window
      // is missing or developer extras are off.
      core.backend->toggle_devtools(origin.webview_label);
      return reply.resolve(nullptr);
    }
  }
  // For example, group "tray" and command "show" reject with "Command plugin:tray|show not found".
  reply.reject("Command plugin:" + std::string(group) + "|" + std::string(command) + " not found");
}

}  // namespace casement::detail
