// The start-up update check: asks the update service once, silently, in the background.
#pragma once

#include <casement/app_handle.hpp>
#include <casement/error.hpp>

namespace desktop_lib {

// The setup hook: starts check_for_update as a detached task and returns success at once.
casement::Result<void> start_update_check(casement::AppHandle& app);

void check_for_update(casement::AppHandle app);

}  // namespace desktop_lib
