// What a plug-in offers the shell: its name, its settings check, page scripts and commands.
#pragma once

#include <casement/app_handle.hpp>
#include <casement/error.hpp>
#include <casement/invoke.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace casement {

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The registered name: its configuration member and its "plugin:<name>|" command group.
  virtual std::string_view name() const = 0;

  // Called once while the application is built, in registration order, with the plug-in's
  // configuration member or nullptr. An error stops the build.
  virtual Result<void> initialize(AppHandle& app, const nlohmann::json* settings) {
    (void)app;
    (void)settings;
    return {};
  }

  // Scripts put into the top frame of every page at document start, after the bridge's own.
  virtual std::vector<std::string> page_scripts() const { return {}; }

  // A command of this plug-in's group that passed the permission check; false when the
  // plug-in has no such command (the bridge then answers "Command … not found").
  virtual bool handle(std::string_view command, Invoke& invoke, const AppHandle& app) {
    (void)command;
    (void)invoke;
    (void)app;
    return false;
  }
};

}  // namespace casement
