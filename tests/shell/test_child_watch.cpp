// The child watch: each child's own wait status, however many never end, only the children it
// was handed reaped, and a child waited for even when no pidfd can be had.
#include <casement/child_watch.hpp>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Passed to posix_spawn so every child gets this process's environment.
extern char** environ;

using namespace std::chrono_literals;

namespace {

// Runs the script through /bin/sh -c; the strings are copied because argv needs non-const char
// pointers, and a failed spawn is recorded by EXPECT.
pid_t spawn_shell(const std::string& script) {
  std::string shell = "/bin/sh", flag = "-c", text = script;
  char* argv[] = {shell.data(), flag.data(), text.data(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0) << script;
  return pid;
}

// Wait statuses by child, as the watch reports them.
class Reports {
 public:
  // Every report for a pid is kept, not only the first, so a child reported twice shows up in
  // await.
  casement::ChildExit of(pid_t pid) {
    return [this, pid](casement::Result<int> status) {
      std::lock_guard guard(m_lock);
      m_reports[pid].push_back(status);
      m_arrived.notify_all();
    };
  }
  // The one report for `pid`, once it has come.
  std::optional<casement::Result<int>> await(pid_t pid, std::chrono::seconds limit = 20s) {
    std::unique_lock guard(m_lock);
    // Returns nullopt if no report for the pid came within the limit.
    if (!m_arrived.wait_for(guard, limit, [&] { return m_reports.contains(pid); })) return std::nullopt;
    // Each child must be reported exactly once.
    EXPECT_EQ(m_reports[pid].size(), 1u);
    return m_reports[pid].front();
  }
  bool has(pid_t pid) {
    std::lock_guard guard(m_lock);
    return m_reports.contains(pid);
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::map<pid_t, std::vector<casement::Result<int>>> m_reports;
};

// Ordinary exits, a late exit and deaths by signal; the report must carry the raw wait status,
// decoded here with the W macros.
TEST(ChildWatch, EachChildsOwnStatusReachesItsReport) {
  struct Case {
    const char* script;
    bool exited;
    int code;  // exit status, or the signal
  };
  const Case cases[] = {
      {"exit 0", true, 0},
      {"exit 3", true, 3},
      {"sleep 0.2; exit 7", true, 7},
      {"kill -KILL $$", false, SIGKILL},
      {"kill -TERM $$", false, SIGTERM},
  };
  Reports reports;
  std::vector<pid_t> pids;
  for (const auto& c : cases) {
    pids.push_back(spawn_shell(c.script));
    casement::watch_child(pids.back(), reports.of(pids.back()));
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    auto report = reports.await(pids[i]);
    ASSERT_TRUE(report) << cases[i].script;
    ASSERT_TRUE(report->has_value()) << cases[i].script << ": " << report->error().message;
    const int status = **report;
    if (cases[i].exited) {
      ASSERT_TRUE(WIFEXITED(status)) << cases[i].script;
      EXPECT_EQ(WEXITSTATUS(status), cases[i].code) << cases[i].script;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << cases[i].script;
      EXPECT_EQ(WTERMSIG(status), cases[i].code) << cases[i].script;
    }
  }
}

TEST(ChildWatch, ChildrenThatNeverEndHoldUpNoOther) {
  Reports reports;
  std::vector<pid_t> hung;
  for (int i = 0; i < 16; ++i) {
    // exec puts sleep in the shell's place, so the pid watched and later killed is the sleeping
    // process itself.
    hung.push_back(spawn_shell("exec sleep 100000"));
    casement::watch_child(hung.back(), reports.of(hung.back()));
  }
  const pid_t quick = spawn_shell("exit 0");
  casement::watch_child(quick, reports.of(quick));
  // The quick child's report must come while sixteen others are still running.
  auto report = reports.await(quick);
  ASSERT_TRUE(report && report->has_value());
  for (pid_t pid : hung) EXPECT_FALSE(reports.has(pid));

  for (pid_t pid : hung) ::kill(pid, SIGTERM);
  for (pid_t pid : hung) {
    auto ended = reports.await(pid);
    ASSERT_TRUE(ended && ended->has_value());
    EXPECT_TRUE(WIFSIGNALED(**ended) && WTERMSIG(**ended) == SIGTERM);
  }
}

TEST(ChildWatch, OnlyTheChildrenHandedInAreReaped) {
  // A child of someone else's in the same process, ended and not yet reaped.
  const pid_t other = spawn_shell("exit 5");
  siginfo_t info{};
  // WNOWAIT waits until the other child has ended but leaves it unreaped, so a watch that reaped
  // any child would take it.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);

  Reports reports;
  const pid_t watched = spawn_shell("exit 0");
  casement::watch_child(watched, reports.of(watched));
  ASSERT_TRUE(reports.await(watched));

  int status = 0;
  // Only this process's own waitpid may reap it, and its exit status 5 must still be there.
  ASSERT_EQ(::waitpid(other, &status, WNOHANG), other) << "the watch reaped a child it was not handed";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5);
}

TEST(ChildWatch, AChildIsWaitedForWhenNoDescriptorIsLeftForItsPidfd) {
  const pid_t child = spawn_shell("sleep 0.2; exit 4");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;  // every new descriptor is refused
  // With no descriptor to be had, watch_child cannot get a pidfd and must still report the child;
  // the limit is restored right after.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  Reports reports;
  casement::watch_child(child, reports.of(child));
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

  auto report = reports.await(child);
  ASSERT_TRUE(report && report->has_value());
  EXPECT_TRUE(WIFEXITED(**report) && WEXITSTATUS(**report) == 4);
}

}  // namespace
