// Calls that share one flight per key: one launch however many join, every waiter answered once,
// other keys apart, and nothing kept once the answer has landed.
#include "desktop_lib/shared_flights.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Flights = desktop_lib::SharedFlights<std::string, int>;

TEST(SharedFlights, OneLaunchPerKeyWhileInFlightAndEveryWaiterAnsweredOnce) {
  Flights flights;
  std::map<std::string, std::vector<Flights::Land>> launched;
  std::map<std::string, std::vector<int>> answers;
  const auto join = [&](const std::string& key) {
    flights.join(key, [&answers, key](const int& answer) { answers[key].push_back(answer); },
                 [&launched, key](Flights::Land land) { launched[key].push_back(std::move(land)); });
  };

  for (int i = 0; i < 1000; ++i) join("home");
  join("elsewhere");
  ASSERT_EQ(launched["home"].size(), 1u);
  ASSERT_EQ(launched["elsewhere"].size(), 1u);
  EXPECT_TRUE(answers.empty());

  launched["home"][0](8080);
  EXPECT_EQ(answers["home"], std::vector<int>(1000, 8080));
  EXPECT_TRUE(answers["elsewhere"].empty());
  launched["home"][0](1);  // a second landing answers nobody again
  EXPECT_EQ(answers["home"].size(), 1000u);

  // Landed means gone: the next call launches anew.
  join("home");
  ASSERT_EQ(launched["home"].size(), 2u);
  launched["home"][1](9002);
  EXPECT_EQ(answers["home"].back(), 9002);
  launched["elsewhere"][0](0);
  EXPECT_EQ(answers["elsewhere"], std::vector<int>{0});
}

TEST(SharedFlights, AnAnswerCanLandInsideItsLaunchAndAWaiterCanJoinTheNextFlight) {
  Flights flights;
  int launches = 0;
  std::vector<int> answers;
  const Flights::Launch answer_at_once = [&](Flights::Land land) { land(++launches); };
  flights.join("k", [&](const int& answer) {
    answers.push_back(answer);
    flights.join("k", [&](const int& again) { answers.push_back(again); }, answer_at_once);
  }, answer_at_once);
  EXPECT_EQ(launches, 2);
  EXPECT_EQ(answers, (std::vector<int>{1, 2}));
}

}  // namespace
