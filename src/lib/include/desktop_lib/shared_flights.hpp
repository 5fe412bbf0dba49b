// Calls that want the same answer while it is being found share one search for it: at most one
// in flight per key, so a wait that never ends (a home that stops answering, an agent that
// accepts and stays silent) holds one thread or one socket, not one for every call.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace desktop_lib {

template <typename Key, typename Answer>
class SharedFlights {
 public:
  using Waiter = std::function<void(const Answer&)>;
  using Land = std::function<void(const Answer&)>;
  // Starts the search and returns; `land` must be called exactly once with its answer, from any
  // thread, also from inside `launch`.
  using Launch = std::function<void(Land land)>;

  // Hands `waiter` the answer of the flight for `key`: the one in flight, or one that `launch`
  // starts now. A call after the answer has landed starts a new flight; nothing is kept.
  void join(const Key& key, Waiter waiter, const Launch& launch) {
    {
      std::lock_guard lock(m_lock);
      auto [waiting, first] = m_waiting.try_emplace(key);
      waiting->second.push_back(std::move(waiter));
      if (!first) return;
    }
    launch([this, key](const Answer& answer) { land(key, answer); });
  }

 private:
  void land(const Key& key, const Answer& answer) {
    std::vector<Waiter> waiters;
    {
      std::lock_guard lock(m_lock);
      auto flight = m_waiting.extract(key);
      if (flight.empty()) return;
      waiters = std::move(flight.mapped());
    }
    // Outside the lock: a waiter may join the next flight for the same key.
    for (const auto& waiter : waiters) waiter(answer);
  }

  std::mutex m_lock;
  std::map<Key, std::vector<Waiter>> m_waiting;
};

}  // namespace desktop_lib
