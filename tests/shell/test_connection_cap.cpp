// The connection cap: its rule on a clock of the test's own, then the I/O thread keeping it
// against servers that accept and never answer.
#include "cap_queue.hpp"

#include "loopback_server.hpp"

#include <casement/http.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using casement::http::CapQueue;
using casement::http::ConnectionCap;

namespace {

using Queue = CapQueue<std::string>;
using Moves = Queue::Moves;
const Queue::Clock::time_point t0{};

bool same(const Moves& got, const Moves& wanted) { return got.end == wanted.end && got.start == wanted.start; }

std::string show(const Moves& moves) {
  std::string text = "end {";
  for (const auto& id : moves.end) text += " " + id;
  text += " } start {";
  for (const auto& id : moves.start) text += " " + id;
  return text + " }";
}

// One step of a queue's life: something happens at `at`, and the queue says what to do.
struct Step {
  enum Kind { add, finished, tick } kind;
  std::string id;
  std::chrono::milliseconds at;
  Moves moves;
};

void play(const ConnectionCap& cap, const std::vector<Step>& steps) {
  Queue queue(cap);
  for (const auto& step : steps) {
    const auto now = t0 + step.at;
    const Moves moves = step.kind == Step::add ? queue.add(step.id, now)
                        : step.kind == Step::finished ? queue.finished(step.id, now)
                                                      : queue.tick(now);
    EXPECT_TRUE(same(moves, step.moves)) << "at " << step.at.count() << " ms (" << step.id << "): " << show(moves)
                                         << ", wanted " << show(step.moves);
  }
}

TEST(CapQueue, UpToTheCapRunAndTheNewestWaitingTakesTheFirstPlaceThatFrees) {
  play({.open = 2, .waiting = 8, .patience = 500ms}, {
                                                         {Step::add, "a", 0ms, {{}, {"a"}}},
                                                         {Step::add, "b", 0ms, {{}, {"b"}}},
                                                         {Step::add, "c", 1ms, {}},
                                                         {Step::add, "d", 2ms, {}},
                                                         {Step::finished, "a", 3ms, {{}, {"d"}}},
                                                         {Step::finished, "b", 4ms, {{}, {"c"}}},
                                                         {Step::finished, "d", 5ms, {}},
                                                         {Step::add, "e", 6ms, {{}, {"e"}}},
                                                     });
}

TEST(CapQueue, ARunningTransferGivesUpItsPlaceAfterItsPatienceOnlyWhenAnotherWaits) {
  Queue queue({.open = 1, .waiting = 8, .patience = 500ms});
  EXPECT_TRUE(same(queue.add("a", t0), {{}, {"a"}}));
  // Nobody waits: "a" keeps its place however long it runs.
  EXPECT_FALSE(queue.next_tick());
  EXPECT_TRUE(same(queue.tick(t0 + 1h), {}));
  // A newcomer takes the place of one that has run past its patience at once.
  EXPECT_TRUE(same(queue.add("b", t0 + 1h), {{"a"}, {"b"}}));
  // One that has not waits until it has.
  EXPECT_TRUE(same(queue.add("c", t0 + 1h + 100ms), {}));
  EXPECT_EQ(queue.next_tick(), t0 + 1h + 500ms);
  EXPECT_TRUE(same(queue.tick(t0 + 1h + 499ms), {}));
  EXPECT_TRUE(same(queue.tick(t0 + 1h + 500ms), {{"b"}, {"c"}}));
  EXPECT_FALSE(queue.next_tick());
}

TEST(CapQueue, PastItsLimitTheTransferThatHasWaitedLongestEnds) {
  play({.open = 1, .waiting = 2, .patience = 500ms}, {
                                                         {Step::add, "a", 0ms, {{}, {"a"}}},
                                                         {Step::add, "b", 1ms, {}},
                                                         {Step::add, "c", 2ms, {}},
                                                         {Step::add, "d", 3ms, {{"b"}, {}}},
                                                         {Step::add, "e", 4ms, {{"c"}, {}}},
                                                         {Step::tick, "", 500ms, {{"a"}, {"e"}}},
                                                         {Step::finished, "e", 501ms, {{}, {"d"}}},
                                                     });
  // With no room to wait, a newcomer that finds every place taken by young transfers ends at once.
  play({.open = 1, .waiting = 0, .patience = 500ms}, {
                                                         {Step::add, "a", 0ms, {{}, {"a"}}},
                                                         {Step::add, "b", 1ms, {{"b"}, {}}},
                                                         {Step::add, "c", 600ms, {{"a"}, {"c"}}},
                                                     });
}

// A transfer handed to the I/O thread, and what its completion got.
struct Outcome {
  std::mutex lock;
  std::optional<CURLcode> result;
  long status = 0;
  bool ended() {
    std::lock_guard guard(lock);
    return result.has_value();
  }
};

std::shared_ptr<Outcome> get(std::uint16_t port, const ConnectionCap* cap) {
  auto outcome = std::make_shared<Outcome>();
  auto easy = casement::http::make_easy();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  auto done = [outcome](CURLcode result, CURL* handle) {
    std::lock_guard guard(outcome->lock);
    outcome->result = result;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome->status);
  };
  if (cap)
    casement::http::perform(std::move(easy), *cap, done);
  else
    casement::http::perform(std::move(easy), done);
  return outcome;
}

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

std::size_t count_ended(const std::vector<std::shared_ptr<Outcome>>& outcomes) {
  std::size_t ended = 0;
  for (const auto& outcome : outcomes) ended += outcome->ended();
  return ended;
}

TEST(ConnectionCap, TheIoThreadHoldsTheCapsConnectionsAndLeavesOtherTransfersAlone) {
  test_support::LoopbackServer silent([](const test_support::Request&) { return test_support::Answer::hanging(); });
  static constexpr ConnectionCap cap{.open = 3, .waiting = 2, .patience = 200ms};
  // A transfer of no cap, as the update check's, first: it is never ended for the others.
  auto uncapped = get(silent.port(), nullptr);
  ASSERT_TRUE(eventually([&] { return silent.open_connections() == 1; }));

  std::vector<std::shared_ptr<Outcome>> capped;
  for (int i = 0; i < 20; ++i) capped.push_back(get(silent.port(), &cap));
  // Three run, the newest two wait; the fifteen before them end at once. After the patience the
  // two waiting ones take the places of the two oldest, and then nobody waits.
  ASSERT_TRUE(eventually([&] { return count_ended(capped) == 17; })) << count_ended(capped) << " ended";
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(count_ended(capped), 17u);
  EXPECT_EQ(silent.open_connections(), 1 + 3);
  for (const auto& outcome : capped) {
    if (outcome->ended()) {
      EXPECT_EQ(*outcome->result, CURLE_ABORTED_BY_CALLBACK);
    }
  }
  EXPECT_FALSE(uncapped->ended());
}

TEST(ConnectionCap, ABurstLargerThanTheCapAtAServerThatAnswersIsAnsweredInFull) {
  test_support::LoopbackServer healthy([](const test_support::Request&) {
    std::this_thread::sleep_for(20ms);
    return test_support::Answer{200, "{}"};
  });
  static constexpr ConnectionCap cap{.open = 2, .waiting = 16, .patience = 10s};
  std::vector<std::shared_ptr<Outcome>> burst;
  for (int i = 0; i < 18; ++i) burst.push_back(get(healthy.port(), &cap));
  ASSERT_TRUE(eventually([&] { return count_ended(burst) == burst.size(); }));
  for (const auto& outcome : burst) {
    EXPECT_EQ(*outcome->result, CURLE_OK);
    EXPECT_EQ(outcome->status, 200);
  }
  EXPECT_EQ(healthy.connections(), 18);
}

}  // namespace
