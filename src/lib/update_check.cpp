// Placeholder until the update check lands.
#include "desktop_lib/update_check.hpp"

namespace desktop_lib {
casement::Result<void> start_update_check(casement::AppHandle&) { return {}; }
void check_for_update(casement::AppHandle) {}
}  // namespace desktop_lib
