// The start-up update check: asks the update service once, silently, in the background.
#pragma once

#include <casement/app_handle.hpp>
#include <casement/error.hpp>

#include <functional>

namespace desktop_lib {

// The setup hook: starts check_for_update as a detached task and returns success at once.
casement::Result<void> start_update_check(casement::AppHandle& app);

// Obtains the updater and starts its check, which waits for the service on the run time's I/O
// thread; an available update gives one info record. `on_finished` runs once the check has ended,
// whatever came of it (tests wait for it).
void check_for_update(casement::AppHandle app, std::function<void()> on_finished = {});

}  // namespace desktop_lib
