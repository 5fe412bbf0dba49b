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

void check_for_update(casement::AppHandle app) {
  // Every failure is dropped alike: the check is a courtesy, never a reason to bother the user.
  try {
    auto updater = casement_updater::updater(app);
    if (!updater) return;
    auto update = updater->check();
    if (!update || !*update) return;
    if (log::enabled(log::Level::info))
      log::emit(log::Level::info, "desktop_lib", "desktop_lib", "Update available: " + (*update)->version.to_string());
  } catch (...) {
  }
}

}  // namespace desktop_lib
