// The state of a built application that its handle, the bridge and the backend share.
#pragma once

#include "casement/app.hpp"
#include "casement/app_handle.hpp"
#include "casement/backend.hpp"
#include "casement/builder.hpp"
#include "casement/context.hpp"
#include "casement/plugin.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <vector>

namespace casement::detail {

// The application scheme; the page's origin is "casement://localhost".
inline constexpr std::string_view app_scheme = "casement";
inline constexpr std::string_view app_origin = "casement://localhost";

// The longest bridge message read. The page's own messages are a command and a URL at most;
// reading JSON costs the main thread about 90 ms a MiB, so this bounds a hostile message's stall.
inline constexpr std::size_t max_message_bytes = 4 * 1024 * 1024;

// The most values one message may hold, every member and element counted. A value read takes
// tens of bytes however short its text: the million empty objects of a 4 MiB "[{},{},…]" came to
// about a hundred megabytes, which the main thread took most of a second to build and release
// on a fresh heap. This leaves room for a list of a hundred thousand, and builds within 0.1 s.
inline constexpr std::size_t max_message_values = 128 * 1024;

// Casement's own version, which the app group's casement_version answers.
inline constexpr std::string_view casement_version = "1.0.0";

struct AppCore final : BackendHost {
  AppContext app_context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler invoke_handler;
  SetupHook setup;
  std::unique_ptr<Backend> backend;
  std::thread::id main_thread;
  std::string script;  // composed once, at build time
  std::function<void(RunEvent)> run_event;
  bool setup_done = false;
  std::weak_ptr<AppCore> self;

  mutable std::mutex permissions_lock;
  mutable std::mutex state_lock;
  std::map<std::type_index, std::shared_ptr<void>> states;

  // BackendHost
  const AppContext& context() const override { return app_context; }
  std::string start_url(const WindowSettings& window) const override;
  bool is_own_url(std::string_view url) const override;
  const std::string& document_start_script() const override { return script; }
  std::optional<ServedAsset> serve(std::string_view path) const override;
  void on_ready() override;
  void on_message(std::string_view page_url, std::string_view window_label, std::string_view message,
                  Deliver deliver) override;

  // Routes one decoded call: origin rule, permission check, then core group, plug-in or host.
  void route(const CallOrigin& origin, Invoke invoke);

  // Wraps a main-thread delivery so that it may be called from any thread and fires exactly
  // once, also when every copy of the reply is dropped unanswered.
  Reply make_reply(std::string command, Deliver deliver);

  Plugin* find_plugin(std::string_view name) const;
};

// The core command groups: window, webview, app, and the granted ones that do nothing here.
bool is_core_group(std::string_view group);
void handle_core_command(AppCore& core, std::string_view group, std::string_view command,
                         const CallOrigin& origin, Invoke& invoke);

}  // namespace casement::detail
