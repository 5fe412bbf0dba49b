// The asynchronous run time: one pool, made on first use and deliberately never destroyed, so
// that ending the process never waits for a task blocked in a request.
#include "casement/runtime.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

namespace casement {

namespace {

boost::asio::thread_pool& pool() {
  static auto* instance = new boost::asio::thread_pool(std::max(1u, std::thread::hardware_concurrency()));
  return *instance;
}

}  // namespace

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
