// The discovery file's reads: which call joins which read, and the threads that run them.
#include "desktop_lib/discovery_reader.hpp"

#include "desktop_lib/agent_discovery.hpp"

#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

namespace desktop_lib {

namespace {

void answer(const OnPort& on_port, std::uint16_t port) noexcept {
  try {
    on_port(port);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "lumenvale: a port query's answer failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "lumenvale: a port query's answer failed\n");
  }
}

}  // namespace

void DiscoveryQueue::ask(OnPort on_port, DiscoveryClock::time_point now) {
  m_next.push_back({std::move(on_port), now + m_patience});
}

void DiscoveryQueue::start_read() {
  // A read starts only once the last one has ended, so `m_reading` is empty here.
  m_reading.swap(m_next);
}

std::vector<OnPort> DiscoveryQueue::end_read() {
  std::vector<OnPort> joined;
  joined.reserve(m_reading.size());
  for (auto& waiting : m_reading) joined.push_back(std::move(waiting.on_port));
  m_reading.clear();
  return joined;
}

std::vector<OnPort> DiscoveryQueue::expire(DiscoveryClock::time_point now) {
  std::vector<OnPort> expired;
  for (auto* waiting : {&m_reading, &m_next}) {
    while (!waiting->empty() && waiting->front().deadline <= now) {
      expired.push_back(std::move(waiting->front().on_port));
      waiting->pop_front();
    }
  }
  return expired;
}

std::optional<DiscoveryClock::time_point> DiscoveryQueue::next_deadline() const {
  if (!m_reading.empty()) return m_reading.front().deadline;
  if (!m_next.empty()) return m_next.front().deadline;
  return std::nullopt;
}

void DiscoveryReader::start() {
  std::thread([this] { read_loop(); }).detach();
  std::thread([this] { watch_loop(); }).detach();
}

void DiscoveryReader::ask(OnPort on_port) {
  bool wake_watch = false;
  {
    std::lock_guard lock(m_lock);
    m_queue.ask(std::move(on_port), DiscoveryClock::now());
    // A watch thread asleep until some deadline wakes no later than this call's, which is never
    // earlier than one set before; only one waiting for a first deadline must be woken.
    wake_watch = std::exchange(m_watch_idle, false);
  }
  m_read_wanted.notify_one();
  if (wake_watch) m_deadline_set.notify_one();
}

void DiscoveryReader::read_loop() {
  for (;;) {
    {
      std::unique_lock lock(m_lock);
      m_read_wanted.wait(lock, [this] { return m_queue.wants_read(); });
      m_queue.start_read();
    }
    std::uint16_t port = DEFAULT_AGENT_PORT;
    try {
      port = m_read();
    } catch (...) {
      // The default, as for any file that gives no port.
    }
    std::vector<OnPort> joined;
    {
      std::lock_guard lock(m_lock);
      joined = m_queue.end_read();
    }
    for (const auto& on_port : joined) answer(on_port, port);
  }
}

void DiscoveryReader::watch_loop() {
  std::unique_lock lock(m_lock);
  for (;;) {
    if (auto deadline = m_queue.next_deadline()) {
      m_deadline_set.wait_until(lock, *deadline);
    } else {
      m_watch_idle = true;
      m_deadline_set.wait(lock, [this] { return !m_watch_idle; });
    }
    auto expired = m_queue.expire(DiscoveryClock::now());
    if (expired.empty()) continue;
    lock.unlock();
    for (const auto& on_port : expired) answer(on_port, DEFAULT_AGENT_PORT);
    lock.lock();
  }
}

}  // namespace desktop_lib
