// The asynchronous run time: one pool, made on first use and deliberately never destroyed, so
// that ending the process never waits for a task blocked in a request.
#include "casement/runtime.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

namespace casement {

namespace {

std::atomic<unsigned> requested_workers{0};

boost::asio::thread_pool& pool() {
  static auto* instance = new boost::asio::thread_pool([] {
    const unsigned requested = requested_workers.load();
    return requested ? requested : std::max(1u, std::thread::hardware_concurrency());
  }());
  return *instance;
}

}  // namespace

void set_worker_count(unsigned count) { requested_workers = std::max(1u, count); }

void spawn(std::function<void()> task) {
  boost::asio::post(pool(), [task = std::move(task)]() noexcept {
    try {
      task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "casement: a task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "casement: a task failed\n");
    }
  });
}

}  // namespace casement
