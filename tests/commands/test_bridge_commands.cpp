// The host's commands as a page reaches them: through the shell's bridge and its run time.
#include "app_core.hpp"
#include "fake_backend.hpp"

#include "desktop_lib/commands.hpp"

#include <casement/builder.hpp>

#include <boost/asio.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Answer {
  bool resolved;
  nlohmann::json value;
};

class BridgeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("bridge-commands-" + std::to_string(::getpid()));
    fs::create_directories(m_dir / "home" / ".lumenvale");
    fs::create_directories(m_dir / "bin");
    ::setenv("HOME", (m_dir / "home").c_str(), 1);
    auto script = m_dir / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = https://lumenvale.test/ ]\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", ((m_dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    auto backend = std::make_unique<casement::testing::FakeBackend>();
    m_backend = backend.get();
    casement::Builder builder([&backend] { return std::move(backend); });
    builder.invoke_handler(desktop_lib::dispatch_command);
    auto built = std::move(builder).build(casement::testing::make_context());
    ASSERT_TRUE(built.has_value()) << built.error().message;
    m_app.emplace(std::move(*built));
    m_app->core().main_thread = std::this_thread::get_id();
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Sends one call as the page does and pumps the main thread until it is answered.
  std::optional<Answer> call(std::string_view command, nlohmann::json args = nlohmann::json::object()) {
    auto answers = std::make_shared<std::vector<Answer>>();
    auto message = nlohmann::json{{"cmd", command}, {"args", std::move(args)}}.dump();
    m_app->core().on_message("casement://localhost/index.html", "main", message,
                             [answers](bool resolved, std::string text) {
                               answers->push_back({resolved, nlohmann::json::parse(text)});
                             });
    for (int i = 0; i < 2000 && answers->empty(); ++i) {
      if (m_backend->pump() == 0) std::this_thread::sleep_for(10ms);
    }
    if (answers->size() != 1) return std::nullopt;
    return answers->front();
  }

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
  std::ofstream(m_dir / "home" / ".lumenvale" / "credentials.json") << "{\"local_http_port\": " << port << "}";

  const Case cases[] = {
      {"get_agent_port", {{"ignored", true}}, true, port},
      {"Get_agent_port", {}, false, "Command Get_agent_port not found"},
      {"agent-is-running", {}, false, "Command agent-is-running not found"},
      {"agent_is_running", {}, true, false},
      {"open_browser", {{"url", "https://lumenvale.test/"}}, true, nullptr},
      {"open_browser", nlohmann::json::object(), false, "invalid argument `url` of command open_browser: missing required key `url`"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.command, c.args);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_EQ(answer->resolved, c.resolved) << c.command;
    EXPECT_EQ(answer->value, c.value) << c.command;
  }
}

}  // namespace
