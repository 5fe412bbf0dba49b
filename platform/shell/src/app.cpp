// Running a built application: the event loop takes the calling thread, and its end is the
// end of the process.
#include "casement/app.hpp"

#include "app_core.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>

namespace casement {

namespace {

void notify(const RunEventCallback& on_event, const AppHandle& handle, RunEvent event) noexcept {
  if (!on_event) return;
  try {
    on_event(handle, event);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "casement: run-event callback failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "casement: run-event callback failed\n");
  }
}

}  // namespace

void App::run(RunEventCallback on_event) {
  m_core->main_thread = std::this_thread::get_id();
  m_core->run_event = [core = m_core.get(), on_event](RunEvent event) {
    notify(on_event, AppHandle(core->self.lock()), event);
  };
  m_core->backend->run(*m_core);
  notify(on_event, handle(), RunEvent::exit_requested);
  notify(on_event, handle(), RunEvent::exit);
  // Tasks may still be blocked in requests: the pool is neither joined nor destroyed, and no
  // static destructor runs while they hold references.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

}  // namespace casement
