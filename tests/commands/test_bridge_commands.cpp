// The host's commands as a page reaches them: through the shell's bridge and its run time, with
// the opener and updater plug-ins registered and a pool of one worker, the smallest the run time
// may have, so that a worker held by a wait shows at once.
#include "app_core.hpp"
#include "fake_backend.hpp"
#include "loopback_server.hpp"

#include "desktop_lib/commands.hpp"
#include "desktop_lib/update_check.hpp"

#include <casement/builder.hpp>
#include <casement/runtime.hpp>
#include <casement_opener/opener.hpp>
#include <casement_updater/updater.hpp>

#include <boost/asio.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::LoopbackServer;

namespace {

struct Answer {
  bool resolved;
  nlohmann::json value;
};

// The opener's grant and scope as the application's capability gives them.
casement::PermissionTables opener_tables() {
  casement::CommandGrant grant;
  grant.windows.emplace_back("main");
  std::map<std::string, std::vector<casement::CommandGrant>> allowed{{"plugin:opener|open_url", {grant}}};
  std::map<std::string, casement::ScopeLists> global{{"opener", {{{{"url", "https://*"}}}, {}}}};
  return casement::PermissionTables({}, std::move(allowed), {}, {}, std::move(global), false);
}

class BridgeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    casement::set_worker_count(1);
    m_dir = fs::temp_directory_path() / ("bridge-commands-" + std::to_string(::getpid()));
    fs::create_directories(m_dir / "home" / ".lumenvale");
    fs::create_directories(m_dir / "bin");
    ::setenv("HOME", (m_dir / "home").c_str(), 1);
    // A launcher that succeeds for the one address the tests open, stays for good for
    // ".../hang", and records its pid and address.
    auto script = m_dir / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\necho \"$$ $1\" >> '" << launched().string() << "'\n"
                          << "[ \"$1\" = " << hang_url << " ] && exec sleep 100000\n"
                          << "[ \"$1\" = https://lumenvale.test/ ]\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", ((m_dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    build(nullptr);
  }
  void TearDown() override {
    // A launcher left running would hold this process's output open, and CTest waiting for it.
    for (pid_t pid : launches(hang_url)) ::kill(pid, SIGKILL);
    fs::remove_all(m_dir);
  }

  static constexpr std::string_view hang_url = "https://lumenvale.test/hang";

  // The pids of the launchers started for `url`.
  std::vector<pid_t> launches(std::string_view url) const {
    std::vector<pid_t> pids;
    std::ifstream log(launched());
    for (std::string pid, text; log >> pid >> text;)
      if (text == url) pids.push_back(std::stoi(pid));
    return pids;
  }

  // The application with the updater's settings `updater` (null: none).
  void build(nlohmann::json updater) {
    auto backend = std::make_unique<casement::testing::FakeBackend>();
    m_backend = backend.get();
    auto context = casement::testing::make_context();
    context.permission_tables = opener_tables();
    if (!updater.is_null()) context.configuration.plugins.emplace("updater", std::move(updater));
    casement::Builder builder([&backend] { return std::move(backend); });
    builder.plugin(casement_opener::plugin()).plugin(casement_updater::plugin());
    builder.invoke_handler(desktop_lib::dispatch_command);
    auto built = std::move(builder).build(std::move(context));
    ASSERT_TRUE(built.has_value()) << built.error().message;
    m_app.emplace(std::move(*built));
    m_app->core().main_thread = std::this_thread::get_id();
  }

  // Sends one message as the page does, without waiting; answers land in the returned list
  // while the main thread is pumped.
  std::shared_ptr<std::vector<Answer>> post(const std::string& message) {
    auto answers = std::make_shared<std::vector<Answer>>();
    m_app->core().on_message("casement://localhost/index.html", "main", message,
                             [answers](bool resolved, std::string text) {
                               answers->push_back({resolved, nlohmann::json::parse(text)});
                             });
    return answers;
  }
  // Pumps the main thread until the call is answered or `limit` has passed.
  std::optional<Answer> wait(const std::shared_ptr<std::vector<Answer>>& answers, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (answers->empty() && std::chrono::steady_clock::now() < deadline) {
      if (m_backend->pump() == 0) std::this_thread::sleep_for(5ms);
    }
    if (answers->size() != 1) return std::nullopt;
    return answers->front();
  }
  std::optional<Answer> call(std::string_view command, nlohmann::json args = nlohmann::json::object(),
                             std::chrono::milliseconds limit = 20s) {
    return wait(post(nlohmann::json{{"cmd", command}, {"args", std::move(args)}}.dump()), limit);
  }
  void set_port(std::uint16_t port) {
    std::ofstream(m_dir / "home" / ".lumenvale" / "credentials.json") << "{\"local_http_port\": " << port << "}";
  }
  fs::path credentials() const { return m_dir / "home" / ".lumenvale" / "credentials.json"; }
  fs::path launched() const { return m_dir / "launched"; }

  fs::path m_dir;
  casement::testing::FakeBackend* m_backend = nullptr;
  std::optional<casement::App> m_app;
};

TEST_F(BridgeCommands, EachCommandAnswersThePage) {
  struct Case {
    std::string command;
    nlohmann::json args;
    bool resolved;
    nlohmann::json value;
  };
  // A port held by a socket that never listens: nothing can answer there.
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket silent(io);
  silent.open(boost::asio::ip::tcp::v4());
  silent.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
  auto port = silent.local_endpoint().port();
  set_port(port);

  const Case cases[] = {
      {"get_agent_port", {{"ignored", true}}, true, port},
      {"Get_agent_port", {}, false, "Command Get_agent_port not found"},
      {"agent-is-running", {}, false, "Command agent-is-running not found"},
      {"agent_is_running", {}, true, false},
      {"open_browser", {{"url", "https://lumenvale.test/"}}, true, nullptr},
      {"open_browser", nlohmann::json::object(), false, "invalid argument `url` of command open_browser: missing required key `url`"},
      {"plugin:opener|open_url", {{"url", "https://lumenvale.test/"}}, true, nullptr},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(answer->resolved, c.resolved) << c.command;
    EXPECT_EQ(answer->value, c.value) << c.command;
  }
}

TEST_F(BridgeCommands, HostileInputIsRefusedAndTheHostStaysUp) {
  // Nested this deep, a copy of the arguments used to overflow the main thread's stack.
  const std::string deep = std::string(150'000, '[') + std::string(150'000, ']');
  for (const char* command : {"open_browser", "get_agent_port", "agent_is_running", "plugin:opener|open_url"}) {
    auto answer = wait(post(std::string(R"({"cmd":")") + command + R"(","args":{"url":)" + deep + "}}"));
    ASSERT_TRUE(answer) << command;
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->value, "invalid bridge message");
  }
  // No address but a web address reaches the launcher, and no argument reads as an option.
  for (const char* url : {"--help", "file:///etc/passwd", "javascript:alert(1)", "smb://host/share"}) {
    auto answer = call("open_browser", {{"url", url}});
    ASSERT_TRUE(answer) << url;
    EXPECT_FALSE(answer->resolved) << url;
    EXPECT_EQ(answer->value, std::string("Not a web address: ") + url + " (open_browser opens absolute http and https URLs only)");
  }
  EXPECT_FALSE(fs::exists(launched()));
  EXPECT_EQ(call("get_agent_port")->value, 9002);
}

TEST_F(BridgeCommands, SilentServersHoldNoWorker) {
  // An agent and an update service that accept and read every request and never answer.
  LoopbackServer silent([](const test_support::Request&) { return test_support::Answer::hanging(); });
  set_port(silent.port());
  build({{"endpoints", {"http://127.0.0.1:" + std::to_string(silent.port()) + "/update/{{current_version}}"}},
         {"dangerousInsecureTransportProtocol", true}});
  auto handle = m_app->handle();
  ASSERT_TRUE(desktop_lib::start_update_check(handle));
  std::vector<std::shared_ptr<std::vector<Answer>>> probes;
  for (int i = 0; i < 12; ++i) probes.push_back(post(R"({"cmd":"agent_is_running"})"));
  const auto answered = [&] {
    m_backend->pump();
    return std::count_if(probes.begin(), probes.end(), [](const auto& probe) { return !probe->empty(); });
  };
  for (int i = 0; i < 500 && (silent.open_connections() < 9 || answered() < 4); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(100ms);
  // The newest eight probes wait on connections of their own beside the update check's; the
  // four oldest were ended for them.
  EXPECT_EQ(silent.open_connections(), 9);
  ASSERT_EQ(answered(), 4);

  // With the only worker free, the launcher's commands are answered at once.
  for (const char* command : {"open_browser", "plugin:opener|open_url"}) {
    auto answer = call(command, {{"url", "https://lumenvale.test/"}}, 1s);
    ASSERT_TRUE(answer) << command << " not answered within a second";
    EXPECT_TRUE(answer->resolved) << command;
  }
  m_backend->pump();
  for (int i = 0; i < 12; ++i) {
    if (i < 4) {
      ASSERT_EQ(probes[i]->size(), 1u) << i;
      EXPECT_EQ(probes[i]->front().value, false) << i;
    } else {
      EXPECT_TRUE(probes[i]->empty()) << "probe " << i << " of a silent agent has an answer";
    }
  }
}

TEST_F(BridgeCommands, LaunchersThatNeverEndHoldNoWorker) {
  // One launcher that stays for good through each command, on the only worker there is.
  std::vector<std::shared_ptr<std::vector<Answer>>> hung;
  for (const char* command : {"open_browser", "plugin:opener|open_url"})
    hung.push_back(post(nlohmann::json{{"cmd", command}, {"args", {{"url", hang_url}}}}.dump()));
  for (int i = 0; i < 500 && launches(hang_url).size() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(launches(hang_url).size(), 2u) << "both launchers started";

  for (const char* command : {"open_browser", "plugin:opener|open_url"}) {
    auto answer = call(command, {{"url", "https://lumenvale.test/"}}, 1s);
    ASSERT_TRUE(answer) << command << " not answered within a second";
    EXPECT_TRUE(answer->resolved) << command;
  }
  for (const auto& answers : hung) EXPECT_TRUE(answers->empty());

  for (pid_t pid : launches(hang_url)) ::kill(pid, SIGKILL);
  for (const auto& answers : hung) {
    auto answer = wait(answers);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->value, R"(Launcher "xdg-open" "https://lumenvale.test/hang" failed with signal 9)");
  }
}

TEST_F(BridgeCommands, AnOversizedDiscoveryFileGivesTheDefaultPortAtOnce) {
  const std::string port = R"({"local_http_port": 8080})";
  for (std::uintmax_t size : {std::uintmax_t{1} << 30, std::uintmax_t{64} << 30}) {
    std::ofstream(credentials()) << port;
    fs::resize_file(credentials(), size);
    auto answer = call("get_agent_port", nlohmann::json::object(), 1s);
    ASSERT_TRUE(answer) << size << " bytes: not answered within a second";
    EXPECT_EQ(answer->value, 9002);
    fs::remove(credentials());
  }
  fs::create_symlink("/proc/self/pagemap", credentials());
  auto answer = call("get_agent_port", nlohmann::json::object(), 1s);
  ASSERT_TRUE(answer) << "not answered within a second";
  EXPECT_EQ(answer->value, 9002);
}

}  // namespace
