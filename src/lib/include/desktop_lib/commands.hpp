// The host's own commands offered to the page: get_agent_port, agent_is_running, open_browser.
#pragma once

#include <casement/invoke.hpp>

namespace desktop_lib {

// Takes the call when its name is one of the three (answering it now or from a task) and
// returns true; declines any other name, leaving the call unanswered, and returns false.
bool dispatch_command(casement::Invoke& invoke);

}  // namespace desktop_lib
