// Placeholder until the native commands land.
#include "desktop_lib/commands.hpp"

namespace desktop_lib {
bool dispatch_command(casement::Invoke&) { return false; }
}  // namespace desktop_lib
