// Where the local agent listens: the port named by its discovery file, else the default.
#pragma once

#include <cstdint>
#include <functional>

namespace desktop_lib {

inline constexpr std::uint16_t DEFAULT_AGENT_PORT = 9002;

// Reads "$HOME/.lumenvale/credentials.json" afresh on every call, on the caller's thread; never
// fails.
std::uint16_t get_agent_port();

// The same read, off the caller's thread (desktop_lib/discovery_reader.hpp): returns at once and
// hands `on_port` what the file says at the start of the next read, or 9002 when no read has
// given a port within 1.9 s. `on_port` runs on the host's discovery threads and must be short.
void read_agent_port_async(std::function<void(std::uint16_t port)> on_port);

}  // namespace desktop_lib
