// Placeholder until discovery lands.
#include "desktop_lib/agent_discovery.hpp"

namespace desktop_lib {
std::uint16_t get_agent_port() { return DEFAULT_AGENT_PORT; }
}  // namespace desktop_lib
