// The start-up update check: one silent question to the update service, in the background.
#include "desktop_lib/update_check.hpp"

#include "desktop_lib/log.hpp"

#include <casement/runtime.hpp>
#include <casement_updater/updater.hpp>

namespace desktop_lib {

casement::Result<void> start_update_check(casement::AppHandle& app) {
  casement::spawn([handle = app] { check_for_update(handle); });
  return {};
}

void check_for_update(casement::AppHandle app, std::function<void()> on_finished) {
  const auto finished = [on_finished] {
    if (on_finished) on_finished();
  };
  // Every failure is dropped alike: the check is a courtesy, never a reason to bother the user.
  try {
    auto updater = casement_updater::updater(app);
    if (!updater) return finished();
    // The wait for the service runs on the I/O thread, and the task holds its handle until then.
    updater->check([app, finished](const casement_updater::CheckResult& update) {
      try {
        if (update && *update && log::enabled(log::Level::info))
          log::emit(log::Level::info, "desktop_lib", "desktop_lib", "Update available: " + (**update).version.to_string());
      } catch (...) {
      }
      finished();
    });
  } catch (...) {
    finished();
  }
}

}  // namespace desktop_lib
