// Puts an application together: plug-ins, the command handler, the setup hook, then the context.
#pragma once

#include <casement/app.hpp>
#include <casement/backend.hpp>
#include <casement/context.hpp>
#include <casement/error.hpp>
#include <casement/invoke.hpp>
#include <casement/plugin.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace casement {

// Takes every call whose name has no "plugin:" prefix; returns false to decline it, leaving
// the call unanswered (the bridge then answers "Command " + name + " not found").
using InvokeHandler = std::function<bool(Invoke&)>;

// Runs once on the main thread when the event loop is ready, after the windows exist.
using SetupHook = std::function<Result<void>(AppHandle&)>;

class Builder {
 public:
  Builder();  // the default builder, on the platform's own backend
  explicit Builder(BackendFactory backend);

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);

  // Hands every plug-in its settings in registration order; the first refusal fails the build
  // with an error naming the plug-in and carrying its text.
  Result<App> build(AppContext context) &&;

 private:
  std::vector<std::unique_ptr<Plugin>> m_plugins;
  InvokeHandler m_invoke_handler;
  SetupHook m_setup;
  BackendFactory m_backend;
};

}  // namespace casement
