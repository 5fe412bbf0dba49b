// Where the local agent listens: the port named by its discovery file, else the default.
#pragma once

#include <cstdint>
#include <functional>

namespace desktop_lib {

inline constexpr std::uint16_t DEFAULT_AGENT_PORT = 9002;

// Reads "$HOME/.lumenvale/credentials.json" afresh on every call, on the caller's thread; never
// fails.
std::uint16_t get_agent_port();

// The same read, off the caller's thread: returns at once and hands the port to `on_port` on the
// reading thread. A call made while a read of the same file is out shares that read's answer, so
// a home that stops answering holds one thread however many ask.
void read_agent_port_async(std::function<void(std::uint16_t port)> on_port);

}  // namespace desktop_lib
