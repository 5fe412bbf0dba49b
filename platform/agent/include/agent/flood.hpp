// A stream of numbered frames to every event socket at a set rate, for tests and benchmarks of
// how the page copes with a flood: the control interface starts, reports and stops it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include "agent/socket_hub.hpp"

namespace agent {

class Flood {
 public:
  Flood(boost::asio::io_context& io, SocketHub& hub);

  // Sends `count` frames of `text`, `per_second` of them a second, every "{{n}}" in the text
  // replaced by the frame's number from 1; a flood under way gives way to the new one.
  void start(const std::string& text, std::size_t count, double per_second);
  void stop();
  // {"sent", "count", "running", "ended_ms"}: the time the last frame went to the sockets, in
  // milliseconds since the epoch (null until then).
  nlohmann::json report() const;

 private:
  void schedule();
  void on_tick(boost::system::error_code error);
  std::string frame(std::size_t n) const;

  boost::asio::steady_timer m_timer;
  SocketHub& m_hub;
  std::vector<std::string> m_parts;  // the text split at each "{{n}}"
  std::size_t m_count = 0;
  std::size_t m_sent = 0;
  double m_per_second = 0;
  std::chrono::steady_clock::time_point m_started;
  std::size_t m_ticks = 0;
  long long m_ended_ms = -1;
};

}  // namespace agent
