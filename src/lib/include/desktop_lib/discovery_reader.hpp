// Who reads the agent's discovery file, and which read answers which call. One read at a time,
// on a reader thread of its own; a call waits for the next read to start, never for one already
// under way, which may have read the file before the call was made; a call that no read has
// answered within its patience gets the default port. A file system that never answers holds
// the reader thread and nothing else, however many calls come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace desktop_lib {

using DiscoveryClock = std::chrono::steady_clock;

// Gets the port; it must be short, as other calls' answers wait behind it.
using OnPort = std::function<void(std::uint16_t port)>;

// The rule alone, without threads or a clock of its own; whoever holds it serialises the calls.
class DiscoveryQueue {
 public:
  explicit DiscoveryQueue(DiscoveryClock::duration patience) : m_patience(patience) {}

  // A call made at `now`; it joins the next read that starts.
  void ask(OnPort on_port, DiscoveryClock::time_point now);
  // Whether calls wait for a read that has not started.
  bool wants_read() const { return !m_next.empty(); }
  // A read starts: the calls waiting for one join it, later calls wait for the one after.
  void start_read();
  // The read under way has ended: the calls that joined it and still wait, to be given its port.
  std::vector<OnPort> end_read();
  // The calls whose patience has run out by `now`, wherever they wait, to be given the default.
  std::vector<OnPort> expire(DiscoveryClock::time_point now);
  // When the patience of the longest-waiting call runs out, if any call waits.
  std::optional<DiscoveryClock::time_point> next_deadline() const;

 private:
  struct Waiting {
    OnPort on_port;
    DiscoveryClock::time_point deadline;
  };

  DiscoveryClock::duration m_patience;
  // Oldest first, so that deadlines only grow; every call in `m_reading` is older than any in `m_next`.
  std::deque<Waiting> m_reading;  // joined the read under way
  std::deque<Waiting> m_next;     // wait for the next read
};

// The threads that keep a queue: the reader runs `read` for each read the queue starts, and a
// watch thread hands the default port to every call whose patience runs out first. The threads
// are never joined, since a read may outlive everything else, the process's end included: a
// reader is made with new and never destroyed.
class DiscoveryReader {
 public:
  using Read = std::function<std::uint16_t()>;

  DiscoveryReader(Read read, DiscoveryClock::duration patience) : m_read(std::move(read)), m_queue(patience) {}
  DiscoveryReader(const DiscoveryReader&) = delete;
  DiscoveryReader& operator=(const DiscoveryReader&) = delete;

  // Starts both threads, once; throws std::system_error when no thread can be had.
  void start();

  // Returns at once; `on_port` gets the port on the reader thread, or the default on the watch
  // thread.
  void ask(OnPort on_port);

 private:
  void read_loop();
  void watch_loop();

  Read m_read;
  std::mutex m_lock;
  std::condition_variable m_read_wanted;
  std::condition_variable m_deadline_set;
  bool m_watch_idle = false;  // the watch thread waits for a call, not for a deadline
  DiscoveryQueue m_queue;
};

}  // namespace desktop_lib
