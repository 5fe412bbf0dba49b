// The test-only automation switch; only the automation build of the backend defines it.
#pragma once

namespace casement {

// Lets a WebDriver session drive the main window's web view. Call before App::run.
void request_automation();

}  // namespace casement
