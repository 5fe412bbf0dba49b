// Which read of the discovery file answers which call: the rule on a clock of the test's own,
// then the reader's threads against a read that the test holds for as long as it likes.
#include "desktop_lib/discovery_reader.hpp"

#include "desktop_lib/agent_discovery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using desktop_lib::DEFAULT_AGENT_PORT;
using desktop_lib::DiscoveryClock;
using desktop_lib::DiscoveryQueue;
using desktop_lib::DiscoveryReader;

namespace {

using Answers = std::map<std::string, std::vector<std::uint16_t>>;

// The queue's calls by name, and every port each was given.
struct Calls {
  Answers answers;
  desktop_lib::OnPort named(const std::string& name) {
    return [this, name](std::uint16_t port) { answers[name].push_back(port); };
  }
  static void give(const std::vector<desktop_lib::OnPort>& answered, std::uint16_t port) {
    for (const auto& on_port : answered) on_port(port);
  }
};

const DiscoveryClock::time_point t0{};

TEST(DiscoveryQueue, ACallJoinsOnlyAReadThatStartsAfterIt) {
  DiscoveryQueue queue(2s);
  Calls calls;
  EXPECT_FALSE(queue.wants_read());
  queue.ask(calls.named("before"), t0);
  ASSERT_TRUE(queue.wants_read());
  queue.start_read();  // the file names 9200 as the read starts
  EXPECT_FALSE(queue.wants_read());

  // The file changes to 9300; calls made now wait for the next read.
  queue.ask(calls.named("after"), t0 + 10ms);
  queue.ask(calls.named("after too"), t0 + 20ms);
  Calls::give(queue.end_read(), 9200);
  EXPECT_EQ(calls.answers, (Answers{{"before", {9200}}}));

  ASSERT_TRUE(queue.wants_read());
  queue.start_read();
  Calls::give(queue.end_read(), 9300);
  EXPECT_EQ(calls.answers, (Answers{{"before", {9200}}, {"after", {9300}}, {"after too", {9300}}}));
  EXPECT_FALSE(queue.wants_read());
  EXPECT_FALSE(queue.next_deadline());
}

TEST(DiscoveryQueue, ACallThatNoReadAnswersInTimeGetsTheDefaultOnceWhereverItWaits) {
  DiscoveryQueue queue(2s);
  Calls calls;
  queue.ask(calls.named("reading"), t0);
  queue.start_read();  // and the read does not end
  queue.ask(calls.named("next"), t0 + 500ms);
  queue.ask(calls.named("later"), t0 + 1900ms);

  struct Step {
    DiscoveryClock::duration now;
    Answers answered;  // every answer so far
    std::optional<DiscoveryClock::duration> next_deadline;
  };
  const Step steps[] = {
      {1999ms, {}, 2s},
      {2s, {{"reading", {9002}}}, 2500ms},
      {3899ms, {{"reading", {9002}}, {"next", {9002}}}, 3900ms},
      {5s, {{"reading", {9002}}, {"next", {9002}}, {"later", {9002}}}, std::nullopt},
      {9s, {{"reading", {9002}}, {"next", {9002}}, {"later", {9002}}}, std::nullopt},
  };
  for (const auto& step : steps) {
    Calls::give(queue.expire(t0 + step.now), DEFAULT_AGENT_PORT);
    EXPECT_EQ(calls.answers, step.answered) << step.now / 1ms << " ms";
    const auto deadline = queue.next_deadline();
    EXPECT_EQ(deadline, step.next_deadline ? std::optional(t0 + *step.next_deadline) : std::nullopt) << step.now / 1ms << " ms";
  }
  // The read that ends at last answers nobody a second time.
  EXPECT_TRUE(queue.end_read().empty());
  EXPECT_FALSE(queue.wants_read());
}

TEST(DiscoveryQueue, ACallAnsweredByItsReadIsNotAnsweredAgainWhenItsPatienceRunsOut) {
  DiscoveryQueue queue(2s);
  Calls calls;
  queue.ask(calls.named("a"), t0);
  queue.start_read();
  Calls::give(queue.end_read(), 8080);
  EXPECT_TRUE(queue.expire(t0 + 1h).empty());
  EXPECT_EQ(calls.answers, (Answers{{"a", {8080}}}));
}

// A read of a file system that answers when the test says: it notes the port the file names as
// it starts, and how many reads ran at once.
struct HeldFile {
  std::mutex lock;
  std::condition_variable changed;
  std::uint16_t port = 9200;
  bool held = true;
  int started = 0;
  int running = 0;
  int most_running = 0;

  std::uint16_t read() {
    std::unique_lock guard(lock);
    ++started;
    most_running = std::max(most_running, ++running);
    const std::uint16_t seen = port;
    changed.notify_all();
    changed.wait(guard, [this] { return !held; });
    --running;
    return seen;
  }
  void set(std::uint16_t new_port, bool hold) {
    std::lock_guard guard(lock);
    port = new_port;
    held = hold;
    changed.notify_all();
  }
  bool wait_started(int count) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 20s, [&] { return started >= count; });
  }
};

// Answers from the reader's threads, with when each came.
struct Received {
  std::mutex lock;
  std::condition_variable arrived;
  std::map<std::string, std::pair<std::uint16_t, DiscoveryClock::time_point>> answers;

  desktop_lib::OnPort named(const std::string& name) {
    return [this, name](std::uint16_t port) {
      std::lock_guard guard(lock);
      answers.emplace(name, std::pair(port, DiscoveryClock::now()));
      arrived.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock guard(lock);
    return arrived.wait_for(guard, 20s, [&] { return answers.size() >= count; });
  }
  std::uint16_t port(const std::string& name) {
    std::lock_guard guard(lock);
    return answers.at(name).first;
  }
};

// Never destroyed, as in the host: its threads outlive the test.
DiscoveryReader& start_reader(const std::shared_ptr<HeldFile>& file, DiscoveryClock::duration patience) {
  auto* reader = new DiscoveryReader([file] { return file->read(); }, patience);
  reader->start();
  return *reader;
}

TEST(DiscoveryReader, AStalledReadHoldsOneThreadAndEveryCallGetsTheDefaultAtItsPatience) {
  auto file = std::make_shared<HeldFile>();
  constexpr auto patience = 300ms;
  DiscoveryReader& reader = start_reader(file, patience);
  Received received;
  std::map<std::string, DiscoveryClock::time_point> asked;
  // Calls over three patiences: the first starts the read that never ends.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) {
      const std::string name = std::to_string(round) + "." + std::to_string(i);
      asked[name] = DiscoveryClock::now();
      reader.ask(received.named(name));
    }
    std::this_thread::sleep_for(patience);
  }
  ASSERT_TRUE(received.wait_for(asked.size()));
  for (const auto& [name, when] : asked) {
    const auto& [port, answered] = received.answers.at(name);
    EXPECT_EQ(port, DEFAULT_AGENT_PORT) << name;
    EXPECT_GE(answered - when, patience) << name << " was answered before its patience ran out";
  }
  {
    std::lock_guard guard(file->lock);
    EXPECT_EQ(file->started, 1) << "a read started while one was held";
  }

  // Once the file system answers, the held read answers nobody (all have had the default) and
  // the next caller gets what the file says now.
  file->set(8080, false);
  reader.ask(received.named("next"));
  ASSERT_TRUE(received.wait_for(asked.size() + 1));
  EXPECT_EQ(received.port("next"), 8080);
  std::lock_guard guard(file->lock);
  EXPECT_EQ(file->started, 2);
  EXPECT_EQ(file->most_running, 1);
}

TEST(DiscoveryReader, ACallMadeWhileAReadIsUnderWayGetsWhatTheFileSaysAfterIt) {
  auto file = std::make_shared<HeldFile>();
  DiscoveryReader& reader = start_reader(file, 1min);
  Received received;
  reader.ask(received.named("before"));
  ASSERT_TRUE(file->wait_started(1));  // the read saw 9200
  file->set(9300, true);
  reader.ask(received.named("after"));
  file->set(9300, false);
  ASSERT_TRUE(received.wait_for(2));
  EXPECT_EQ(received.port("before"), 9200);
  EXPECT_EQ(received.port("after"), 9300);
  std::lock_guard guard(file->lock);
  EXPECT_EQ(file->started, 2);
}

}  // namespace
