// The host's commands through the dispatcher: matching, the port, the probe and the browser.
#include "desktop_lib/commands.hpp"

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Answer;
using test_support::LoopbackServer;
using test_support::Request;

namespace {

struct Outcome {
  bool resolved;
  std::string json;
};

// A page call whose answer can be awaited.
struct Call {
  casement::Invoke invoke;
  std::shared_ptr<std::promise<Outcome>> promise = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> future = promise->get_future();

  explicit Call(std::string command, casement::InvokePayload payload = nlohmann::json::object()) {
    invoke.command = std::move(command);
    invoke.payload = std::move(payload);
    invoke.reply = casement::Reply([p = promise](bool resolved, std::string json) { p->set_value({resolved, json}); });
  }
  bool dispatch() { return desktop_lib::dispatch_command(invoke); }
  // Generous: a wait that long means the answer is lost, not slow.
  std::optional<Outcome> wait(std::chrono::milliseconds limit = 20s) {
    if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
};

Outcome run(std::string command, casement::InvokePayload payload = nlohmann::json::object()) {
  Call call(std::move(command), std::move(payload));
  EXPECT_TRUE(call.dispatch());
  auto outcome = call.wait();
  EXPECT_TRUE(outcome.has_value());
  return outcome.value_or(Outcome{false, "<no answer>"});
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("commands-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "home" / ".lumenvale");
    fs::create_directories(m_dir / "bin");
    save("HOME", m_home);
    save("PATH", m_path);
    ::setenv("HOME", (m_dir / "home").c_str(), 1);
  }
  void TearDown() override {
    restore("HOME", m_home);
    restore("PATH", m_path);
    fs::remove_all(m_dir);
  }
  void set_port(std::uint16_t port) {
    std::ofstream(m_dir / "home" / ".lumenvale" / "credentials.json") << "{\"local_http_port\": " << port << "}";
  }
  // A stand-in for the desktop's launcher: records its arguments NUL-separated, exits with `code`.
  void fake_launcher(int code) {
    auto script = m_dir / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > '" << (m_dir / "args").string() << "'\nexit "
                          << code << "\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", ((m_dir / "bin").string() + ":" + (m_path ? *m_path : "/usr/bin:/bin")).c_str(), 1);
  }
  std::vector<std::string> launcher_args() const {
    std::ifstream in(m_dir / "args", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
  }

  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot)
      ::setenv(name, slot->c_str(), 1);
    else
      ::unsetenv(name);
  }

  fs::path m_dir;
  std::optional<std::string> m_home, m_path;
};

TEST_F(CommandsTest, MatchesOnlyTheExactNames) {
  using namespace std::string_literals;
  for (std::string name : std::initializer_list<std::string>{"Get_agent_port", "GET_AGENT_PORT", "get_agent_port ", " get_agent_port", "get-agent-port",
                           "agent_is_runnin", "agent-is-running", "Open_browser", "open_browser\n", "", "plugin:x|y",
                           "get_agent_port\0"s, "get_agent_port\0x"s}) {
    Call call(name);
    EXPECT_FALSE(call.dispatch()) << name;
    EXPECT_FALSE(call.invoke.reply.answered()) << name;
  }
}

TEST_F(CommandsTest, AnswersThePortWhateverThePayload) {
  for (auto payload : {casement::InvokePayload(nlohmann::json::object()), casement::InvokePayload(nlohmann::json{{"x", 1}}),
                       casement::InvokePayload(std::vector<std::uint8_t>{1, 2})}) {
    auto outcome = run("get_agent_port", payload);
    EXPECT_TRUE(outcome.resolved);
    EXPECT_EQ(outcome.json, "9002");
  }
  set_port(0);
  EXPECT_EQ(run("get_agent_port").json, "0");
  set_port(8080);
  EXPECT_EQ(run("get_agent_port").json, "8080");
}

TEST_F(CommandsTest, ProbeIsAliveOnlyForATwoHundredReply) {
  // A second server at another address, where redirect chains end.
  LoopbackServer server([](const Request& request) {
    std::string target(request.target());
    if (!target.starts_with("/hop/")) return Answer{200, "alive"};
    int left = std::stoi(target.substr(5));
    return Answer{302, "", {{"Location", left > 0 ? "/hop/" + std::to_string(left - 1) : "/ok"}}};
  });
  struct Case {
    unsigned status;
    bool alive;
  };
  for (auto [status, alive] : {Case{200, true}, Case{204, true}, Case{299, true}, Case{404, false}, Case{500, false},
                               Case{199, false}, Case{301, false}}) {
    LoopbackServer agent([status](const Request& request) {
      EXPECT_EQ(request.method(), boost::beast::http::verb::get);
      EXPECT_EQ(request.target(), "/api/status");
      return Answer{status, status == 204 ? "" : std::string(1 << 20, 'x')};
    });
    set_port(agent.port());
    EXPECT_EQ(run("agent_is_running").json, alive ? "true" : "false") << status;
  }

  // Ten hops are followed, eleven are one too many.
  for (auto [hops, alive] : {std::pair{10, true}, std::pair{11, false}}) {
    LoopbackServer agent([&server, hops](const Request&) {
      return Answer{302, "", {{"Location", "http://127.0.0.1:" + std::to_string(server.port()) + "/hop/" + std::to_string(hops - 2)}}};
    });
    set_port(agent.port());
    EXPECT_EQ(run("agent_is_running").json, alive ? "true" : "false") << hops << " redirects";
  }
}

TEST_F(CommandsTest, ProbeIsDeadWhenNothingAnswers) {
  std::uint16_t closed_port;
  {
    LoopbackServer gone([](const Request&) { return Answer{}; });
    closed_port = gone.port();
  }
  set_port(closed_port);
  EXPECT_EQ(run("agent_is_running").json, "false");
  set_port(0);
  EXPECT_EQ(run("agent_is_running").json, "false");
}

TEST_F(CommandsTest, AHangingAgentLeavesTheProbePendingAndOtherCallsAnswered) {
  std::optional<LoopbackServer> agent;
  agent.emplace([](const Request&) { return Answer::hanging(); });
  set_port(agent->port());
  Call stuck("agent_is_running");
  ASSERT_TRUE(stuck.dispatch());
  EXPECT_FALSE(stuck.wait(1500ms).has_value());
  EXPECT_EQ(run("get_agent_port").json, std::to_string(agent->port()));
  EXPECT_FALSE(stuck.invoke.reply.answered());
  agent.reset();  // the agent going away ends the wait with "not alive"
  auto outcome = stuck.wait();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->json, "false");
}

// The process's open descriptors: the probes' sockets and the server's side of them.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Polls `done` every 10 ms for up to `limit`; a wait that long means the state never came.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_F(CommandsTest, ProbesOfASilentAgentHoldAtMostEightConnections) {
  std::optional<LoopbackServer> agent;
  agent.emplace([](const Request&) { return Answer::hanging(); });
  set_port(agent->port());
  // The server's thread and the I/O thread settle in before counting.
  EXPECT_EQ(run("get_agent_port").json, std::to_string(agent->port()));
  const std::size_t before = open_descriptors();

  // Each of these once kept a socket of its own for as long as the agent stayed silent.
  std::vector<std::unique_ptr<Call>> calls;
  for (int i = 0; i < 500; ++i) {
    calls.push_back(std::make_unique<Call>("agent_is_running"));
    ASSERT_TRUE(calls.back()->dispatch());
  }
  const auto answered = [&] {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call->invoke.reply.answered(); }));
  };
  // Eight wait on their connections; the others were ended for later ones, or waited their turn
  // and were ended in turn when nobody newer waited any more, and answered false.
  ASSERT_TRUE(eventually([&] { return answered() == 492 && agent->open_connections() == 8; }))
      << answered() << " answered, " << agent->open_connections() << " connections open";
  std::this_thread::sleep_for(700ms);  // past the patience of the last ones to start
  EXPECT_EQ(answered(), 492);
  EXPECT_EQ(agent->open_connections(), 8);
  // Both ends of eight connections, and a little for the server's threads.
  EXPECT_LE(open_descriptors(), before + 2 * 8 + 4);
  std::vector<Call*> waiting;
  for (const auto& call : calls) {
    if (call->invoke.reply.answered())
      EXPECT_EQ(call->wait()->json, "false");
    else
      waiting.push_back(call.get());
  }

  agent.reset();  // the agent going away answers the eight still waiting
  for (Call* call : waiting) {
    auto outcome = call->wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->json, "false");
  }
}

TEST_F(CommandsTest, AProbeMadeOnceTheAgentAnswersSeesItWhateverEarlierProbesWait) {
  std::atomic<bool> silent{true};
  LoopbackServer agent([&silent](const Request&) { return silent ? Answer::hanging() : Answer{200, "{}"}; });
  set_port(agent.port());
  std::vector<std::unique_ptr<Call>> stuck;
  for (int i = 0; i < 3; ++i) {
    stuck.push_back(std::make_unique<Call>("agent_is_running"));
    ASSERT_TRUE(stuck.back()->dispatch());
  }
  ASSERT_TRUE(eventually([&] { return agent.requests() == 3; }));

  silent = false;
  auto outcome = Call("agent_is_running");
  ASSERT_TRUE(outcome.dispatch());
  auto answer = outcome.wait(5s);
  ASSERT_TRUE(answer) << "the probe waited for the silent ones";
  EXPECT_EQ(answer->json, "true");
  for (const auto& call : stuck) EXPECT_FALSE(call->invoke.reply.answered());
}

TEST_F(CommandsTest, EachProbeTakesAConnectionOfItsOwn) {
  // 204 leaves the connection open for reuse, which a probe must not take.
  LoopbackServer agent([](const Request&) { return Answer{204}; });
  set_port(agent.port());
  EXPECT_EQ(run("agent_is_running").json, "true");
  EXPECT_EQ(run("agent_is_running").json, "true");
  EXPECT_EQ(agent.requests(), 2);
  EXPECT_EQ(agent.connections(), 2);
}

TEST_F(CommandsTest, ProbesAtOnceEachAskTheAgentAndAreAllAnswered) {
  std::atomic<bool> all_asked{false};
  LoopbackServer agent([&](const Request&) {
    for (int i = 0; i < 2000 && !all_asked; ++i) std::this_thread::sleep_for(5ms);  // the others arrive meanwhile
    return Answer{200, "{}"};
  });
  set_port(agent.port());
  Call first("agent_is_running"), second("agent_is_running"), third("agent_is_running");
  ASSERT_TRUE(first.dispatch());
  ASSERT_TRUE(eventually([&] { return agent.requests() == 1; }));
  ASSERT_TRUE(second.dispatch());
  ASSERT_TRUE(third.dispatch());
  ASSERT_TRUE(eventually([&] { return agent.requests() == 3; }));
  all_asked = true;
  for (Call* call : {&first, &second, &third}) EXPECT_EQ(call->wait()->json, "true");
  EXPECT_EQ(agent.connections(), 3);
}

TEST_F(CommandsTest, OpenBrowserHandsTheTextToTheLauncherUnchanged) {
  fake_launcher(0);
  std::string marker = (m_dir / "pwned").string();
  std::string url = "https://example.test/a b?x=\"1\"&y='2';$(touch " + marker + ")`touch " + marker + "`|true";
  auto outcome = run("open_browser", nlohmann::json{{"url", url}});
  EXPECT_TRUE(outcome.resolved);
  EXPECT_EQ(outcome.json, "null");
  EXPECT_EQ(launcher_args(), (std::vector<std::string>{"1", url}));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(CommandsTest, OpenBrowserReportsTheLaunchersFailure) {
  fake_launcher(4);
  auto outcome = run("open_browser", nlohmann::json{{"url", "https://a.test/\"q\""}});
  EXPECT_FALSE(outcome.resolved);
  EXPECT_EQ(outcome.json, nlohmann::json(R"(Launcher "xdg-open" "https://a.test/\"q\"" failed with exit status 4)").dump());

  ::setenv("PATH", (m_dir / "empty").c_str(), 1);
  outcome = run("open_browser", nlohmann::json{{"url", "https://a.test/"}});
  EXPECT_FALSE(outcome.resolved);
  EXPECT_EQ(outcome.json, nlohmann::json("No such file or directory (os error 2)").dump());
}

TEST_F(CommandsTest, OpenBrowserOpensWebAddressesOnly) {
  fake_launcher(0);
  for (std::string url : {"https://example.test/", "http://example.test", "HTTPS://Example.Test/Path", "hTTp://a.test:8080/x?y#z",
                          "https://user:secret@a.test/", "https://[::1]:9000/", "https://a.test/a b?q=\"x\"&r='y'"}) {
    fs::remove(m_dir / "args");
    auto outcome = run("open_browser", nlohmann::json{{"url", url}});
    EXPECT_TRUE(outcome.resolved) << url << ": " << outcome.json;
    EXPECT_EQ(launcher_args(), (std::vector<std::string>{"1", url}));
  }
  fs::remove(m_dir / "args");
  using namespace std::string_literals;
  for (std::string url : std::initializer_list<std::string>{"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<script>alert(1)</script>",
                          "file:///usr/share/applications/evil.desktop", "smb://server/share", "ftp://a.test/",
                          "mailto:someone@a.test", "--help", "-x https://a.test/", "", " https://a.test/", "https:a.test",
                          "https:/a.test", "http://", "http://:80/", "https://a b/", "https://a.test/\n", "https://a.test/\x7f",
                          "https://a.test/\0.evil.test"s, "a.test", "/etc/passwd", "https\\a.test"}) {
    auto outcome = run("open_browser", nlohmann::json{{"url", url}});
    EXPECT_FALSE(outcome.resolved) << url;
    EXPECT_EQ(outcome.json,
              nlohmann::json("Not a web address: " + url + " (open_browser opens absolute http and https URLs only)")
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << url;
  }
  EXPECT_FALSE(fs::exists(m_dir / "args")) << "the launcher ran";
}

TEST_F(CommandsTest, OpenBrowserRejectsArgumentsThatCarryNoUrlString) {
  fake_launcher(0);
  struct Case {
    casement::InvokePayload payload;
    std::string reason;
  };
  const Case cases[] = {
      {nlohmann::json::object(), "missing required key `url`"},
      {nlohmann::json::array({"https://a.test/"}), "missing required key `url`"},
      {nlohmann::json("https://a.test/"), "missing required key `url`"},
      {nlohmann::json{{"URL", "https://a.test/"}}, "missing required key `url`"},
      {nlohmann::json{{"url", 5}}, "[json.exception.type_error.302] type must be string, but is number"},
      {nlohmann::json{{"url", nullptr}}, "[json.exception.type_error.302] type must be string, but is null"},
      {std::vector<std::uint8_t>{'{', '}'}, "expected JSON arguments, got raw bytes"},
  };
  for (const auto& c : cases) {
    auto outcome = run("open_browser", c.payload);
    EXPECT_FALSE(outcome.resolved);
    EXPECT_EQ(outcome.json, nlohmann::json("invalid argument `url` of command open_browser: " + c.reason).dump());
  }
  EXPECT_FALSE(fs::exists(m_dir / "args"));
}

}  // namespace
