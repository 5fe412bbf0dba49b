// The watch thread: one poll over an eventfd (new children) and a pidfd per child it was handed;
// a pidfd turns readable when its child has ended, and only that child is then reaped.
#include "casement/child_watch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace casement {

namespace {

// glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage, so C++ cannot link it; the
// system call serves until the project needs glibc 2.37 or newer.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

Error os_error(int code) {
  return {ErrorCode::io, std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

// Waits for this child alone: at once when its pidfd has turned readable, since it has ended.
Result<int> reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(os_error(errno));
  }
  return status;
}

void report(const ChildExit& on_exit, Result<int> status) noexcept {
  try {
    on_exit(std::move(status));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "casement: a child's exit report failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "casement: a child's exit report failed\n");
  }
}

struct Child {
  pid_t pid;
  int pidfd;
  ChildExit on_exit;
};

class WatchThread {
 public:
  // Made on first use and never destroyed, like the run time's pool: the process may end while
  // children run.
  static WatchThread& instance() {
    static auto* thread = new WatchThread();
    return *thread;
  }

  void add(Child child) {
    {
      std::lock_guard lock(m_lock);
      m_incoming.push_back(std::move(child));
    }
    ::eventfd_write(m_wake, 1);
  }

 private:
  WatchThread() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_wake < 0) throw std::runtime_error("no eventfd for the child watch: " + os_error(errno).message);
    std::thread([this] { run(); }).detach();
  }

  void run() noexcept {
    std::vector<Child> children;
    std::vector<pollfd> polled;
    for (;;) {
      polled.assign(1, pollfd{m_wake, POLLIN, 0});
      for (const Child& child : children) polled.push_back(pollfd{child.pidfd, POLLIN, 0});
      if (::poll(polled.data(), polled.size(), -1) < 0) continue;  // EINTR; nothing else can fail here

      // Walking back keeps the indices of `polled` and `children` in step while ended ones go.
      for (std::size_t i = children.size(); i-- > 0;) {
        if (!polled[i + 1].revents) continue;
        Child ended = std::move(children[i]);
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        ::close(ended.pidfd);
        report(ended.on_exit, reap(ended.pid));
      }
      if (polled[0].revents) {
        eventfd_t ignored = 0;
        ::eventfd_read(m_wake, &ignored);
        std::lock_guard lock(m_lock);
        for (Child& child : m_incoming) children.push_back(std::move(child));
        m_incoming.clear();
      }
    }
  }

  int m_wake;
  std::mutex m_lock;
  std::vector<Child> m_incoming;
};

}  // namespace

void watch_child(pid_t pid, ChildExit on_exit) {
  WatchThread* watch = nullptr;
  try {
    watch = &WatchThread::instance();
  } catch (const std::exception&) {
    // No watch thread to be had: the child gets a thread of its own, as below.
  }
  // A pidfd is a descriptor for as long as its child runs; out of descriptors, the child gets a
  // thread of its own.
  if (const int pidfd = watch ? pidfd_open(pid) : -1; pidfd >= 0) return watch->add(Child{pid, pidfd, std::move(on_exit)});
  try {
    std::thread([pid, on_exit] { report(on_exit, reap(pid)); }).detach();
  } catch (const std::system_error&) {
    report(on_exit, reap(pid));  // no thread at all: the caller's waits, as the last resort
  }
}

}  // namespace casement
