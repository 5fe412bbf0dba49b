// A stream of numbered frames to every event socket at a set rate, for tests and benchmarks of
// how the page copes with a flood: the control interface starts, reports and stops it.
#include "agent/flood.hpp"

#include <algorithm>
#include <cmath>

#include "agent/text.hpp"

namespace agent {

namespace {

// Frames go out in bunches every few milliseconds, each bunch what the rate owes by then.
constexpr auto tick = std::chrono::milliseconds(5);
constexpr std::string_view placeholder = "{{n}}";

}  // namespace

Flood::Flood(boost::asio::io_context& io, SocketHub& hub) : m_timer(io), m_hub(hub) {}

void Flood::start(const std::string& text, std::size_t count, double per_second) {
  m_parts.clear();
  std::size_t from = 0;
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
    m_parts.push_back(text.substr(from, at - from));
    from = at + placeholder.size();
  }
  m_parts.push_back(text.substr(from));
  m_count = count;
  m_sent = 0;
  m_per_second = per_second;
  m_started = std::chrono::steady_clock::now();
  m_ticks = 0;
  m_ended_ms = -1;
  m_timer.cancel();
  schedule();
}

void Flood::stop() {
  m_timer.cancel();
  m_count = m_sent;
}

nlohmann::json Flood::report() const {
  return {{"sent", m_sent},
          {"count", m_count},
          {"running", m_sent < m_count},
          {"ended_ms", m_ended_ms < 0 ? nlohmann::json(nullptr) : nlohmann::json(m_ended_ms)}};
}

void Flood::schedule() {
  // Each tick is set from the start, so a late one does not push the rest back.
  m_timer.expires_at(m_started + tick * ++m_ticks);
  m_timer.async_wait([this](boost::system::error_code error) { on_tick(error); });
}

void Flood::on_tick(boost::system::error_code error) {
  if (error || m_sent >= m_count) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
  const auto owed = static_cast<std::size_t>(std::floor(elapsed * m_per_second));
  const std::size_t due = std::min(m_count, owed);
  while (m_sent < due) m_hub.broadcast(frame(++m_sent));
  if (m_sent >= m_count) {
    m_ended_ms = epoch_ms(std::chrono::system_clock::now());
    return;
  }
  schedule();
}

std::string Flood::frame(std::size_t n) const {
  const std::string number = std::to_string(n);
  std::string out = m_parts.front();
  for (std::size_t i = 1; i < m_parts.size(); ++i) out += number + m_parts[i];
  return out;
}

}  // namespace agent
