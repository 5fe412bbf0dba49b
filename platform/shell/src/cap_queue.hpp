// Which transfers of one connection cap run, wait and end (casement/http.hpp states the rule):
// the rule alone, on a clock the caller gives, for the I/O thread to follow.
#pragma once

#include <casement/http.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace casement::http {

template <typename Id>
class CapQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // What the caller does next, ends first: they free the places the starts take.
  struct Moves {
    std::vector<Id> end;    // running or waiting: ended with CURLE_ABORTED_BY_CALLBACK
    std::vector<Id> start;  // waited, and runs now
  };

  explicit CapQueue(const ConnectionCap& cap) : m_cap(cap) {}

  // A transfer handed in at `now`: it waits for a place, which may be free already.
  Moves add(Id id, Clock::time_point now) {
    m_waiting.push_back(id);
    return settle(now);
  }

  // A running transfer ended by itself.
  Moves finished(Id id, Clock::time_point now) {
    std::erase_if(m_running, [&](const Running& running) { return running.id == id; });
    return settle(now);
  }

  // Time has passed: a running transfer may have used up its patience while another waits.
  Moves tick(Clock::time_point now) { return settle(now); }

  // When the oldest running transfer's patience runs out, if a transfer waits for its place.
  std::optional<Clock::time_point> next_tick() const {
    if (m_waiting.empty() || m_running.size() < open_places()) return std::nullopt;
    return m_running.front().since + m_cap.patience;
  }

 private:
  struct Running {
    Id id;
    Clock::time_point since;
  };

  std::size_t open_places() const { return std::max<std::size_t>(m_cap.open, 1); }

  Moves settle(Clock::time_point now) {
    Moves moves;
    while (!m_waiting.empty()) {
      if (m_running.size() < open_places()) {
        // The newest first: the caller who asked last is the one most likely still to care.
        m_running.push_back({m_waiting.back(), now});
        moves.start.push_back(m_waiting.back());
        m_waiting.pop_back();
      } else if (now - m_running.front().since >= m_cap.patience) {
        moves.end.push_back(m_running.front().id);
        m_running.pop_front();
      } else {
        break;
      }
    }
    while (m_waiting.size() > m_cap.waiting) {
      moves.end.push_back(m_waiting.front());
      m_waiting.pop_front();
    }
    return moves;
  }

  ConnectionCap m_cap;
  std::deque<Running> m_running;  // oldest first
  std::deque<Id> m_waiting;       // oldest first
};

}  // namespace casement::http
