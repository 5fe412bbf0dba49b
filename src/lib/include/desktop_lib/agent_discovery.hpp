// Where the local agent listens: the port named by its discovery file, else the default.
#pragma once

#include <cstdint>

namespace desktop_lib {

inline constexpr std::uint16_t DEFAULT_AGENT_PORT = 9002;

// Reads "$HOME/.lumenvale/credentials.json" afresh on every call; never fails.
std::uint16_t get_agent_port();

}  // namespace desktop_lib
