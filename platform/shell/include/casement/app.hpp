// A built application: runs the event loop on the calling thread and never returns.
#pragma once

#include <casement/app_handle.hpp>

#include <functional>
#include <memory>

namespace casement {

enum class RunEvent { ready, exit_requested, exit };

using RunEventCallback = std::function<void(const AppHandle&, RunEvent)>;

class App {
 public:
  explicit App(std::shared_ptr<detail::AppCore> core) : m_core(std::move(core)) {}

  AppHandle handle() const { return AppHandle(m_core); }

  // The shared state behind the handle, for the shell's backend and its own tests.
  detail::AppCore& core() const { return *m_core; }

  // Records the calling thread as the main thread and hands it to the event loop. Closing the
  // last window ends the process with status 0.
  [[noreturn]] void run(RunEventCallback on_event);

 private:
  std::shared_ptr<detail::AppCore> m_core;
};

}  // namespace casement
