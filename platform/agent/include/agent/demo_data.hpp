// The demo mesh: a handful of devices, their topology, channels and a transfer history, with
// times worked out against the moment they are read so that "seconds ago" stays true.
#pragma once

#include <chrono>
#include <cstddef>

#include <nlohmann/json.hpp>

namespace agent {

using Clock = std::chrono::system_clock;

nlohmann::json demo_status();
nlohmann::json demo_devices(Clock::time_point now);
nlohmann::json demo_topology(Clock::time_point now);
nlohmann::json demo_transfers(Clock::time_point now);
nlohmann::json demo_channels();
// The n-th message a remote device posts to a channel in demo mode (they repeat in a cycle).
nlohmann::json demo_channel_message(std::size_t n, Clock::time_point now);

}  // namespace agent
