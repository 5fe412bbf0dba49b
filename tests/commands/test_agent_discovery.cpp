// The agent's port from its discovery file: accepted forms, every rejected form, and hostile files.
#include "desktop_lib/agent_discovery.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using desktop_lib::get_agent_port;

namespace {

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home = fs::temp_directory_path() / ("discovery-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_home);
    fs::create_directories(m_home / ".lumenvale");
    const char* home = std::getenv("HOME");
    if (home) m_saved_home = home;
    ::setenv("HOME", m_home.c_str(), 1);
  }
  void TearDown() override {
    if (m_saved_home)
      ::setenv("HOME", m_saved_home->c_str(), 1);
    else
      ::unsetenv("HOME");
    fs::remove_all(m_home);
  }
  fs::path file() const { return m_home / ".lumenvale" / "credentials.json"; }
  void write(const std::string& text) const { std::ofstream(file(), std::ios::binary | std::ios::trunc) << text; }

  fs::path m_home;
  std::optional<std::string> m_saved_home;
};

TEST_F(DiscoveryTest, TakesOnlyAPlainIntegerPortAndFallsBackOnEverythingElse) {
  struct Case {
    std::string text;
    std::uint16_t port;
  };
  const Case cases[] = {
      {R"({"local_http_port": 8080})", 8080},
      {R"({"local_http_port": 0})", 0},
      {R"({"local_http_port": 65535})", 65535},
      {R"({"a": [1, {"b": null}], "local_http_port": 8080, "z": "x"})", 8080},
      {"\t\r\n {\"local_http_port\":8080} \n\n\n", 8080},
      {R"({"local_http_port": 65536})", 9002},
      {R"({"local_http_port": 70000})", 9002},
      {R"({"local_http_port": 18446744073709551616})", 9002},
      {R"({"local_http_port": -1})", 9002},
      {R"({"local_http_port": -0})", 9002},
      {R"({"local_http_port": 8080.0})", 9002},
      {R"({"local_http_port": 8.08e3})", 9002},
      {R"({"local_http_port": 08080})", 9002},
      {R"({"local_http_port": "8080"})", 9002},
      {R"({"local_http_port": true})", 9002},
      {R"({"local_http_port": null})", 9002},
      {R"({"local_http_port": [8080]})", 9002},
      {R"({"local_http_port": {"port": 8080}})", 9002},
      {R"({"port": 8080})", 9002},
      {R"([{"local_http_port": 8080}])", 9002},
      {"", 9002},
      {"  \n\t ", 9002},
      {R"({"local_http_port": 8080} x)", 9002},
      {R"({"local_http_port": 8080}{})", 9002},
      {R"({"local_http_port": 8080)", 9002},
      {"\xEF\xBB\xBF{\"local_http_port\": 8080}", 9002},
      {"{\"local_http_port\": 8080, \"n\": \"\xC3\x28\"}", 9002},
      {"{\"local_http_port\": 8080} \xFF", 9002},
      {"{\"local_http_port\": 8080, /* c */ \"a\": 1}", 9002},
      {"\v{\"local_http_port\": 8080}", 9002},
      {std::string("{\"local_http_port\": 8080}\0\0", 27), 9002},
      {std::string("{\"local_http_port\": 8080}\0 x", 28), 9002},
      // Read like every outside input, within the JSON guard's 512 levels: no agent writes this.
      {R"({"local_http_port": 8080, "deep": )" + std::string(512, '[') + std::string(512, ']') + "}", 9002},
      {R"({"local_http_port": 8080, "deep": )" + std::string(511, '[') + std::string(511, ']') + "}", 8080},
  };
  for (const auto& c : cases) {
    write(c.text);
    EXPECT_EQ(get_agent_port(), c.port) << c.text;
  }
}

TEST_F(DiscoveryTest, ReadsTheFileAgainOnEveryCall) {
  EXPECT_EQ(get_agent_port(), 9002);  // no file yet
  write(R"({"local_http_port": 8080})");
  EXPECT_EQ(get_agent_port(), 8080);
  write(R"({"local_http_port": 8081})");
  EXPECT_EQ(get_agent_port(), 8081);
}

TEST_F(DiscoveryTest, FormsThePathFromHomeWithoutNormalising) {
  write(R"({"local_http_port": 8080})");
  ::setenv("HOME", (m_home.string() + "/").c_str(), 1);  // "//.lumenvale" still names the file
  EXPECT_EQ(get_agent_port(), 8080);
  ::setenv("HOME", (m_home.string() + "/.lumenvale/..").c_str(), 1);
  EXPECT_EQ(get_agent_port(), 8080);

  // Unset, empty and non-UTF-8 HOME all look under the root; this machine has no such file.
  ASSERT_FALSE(fs::exists("/.lumenvale/credentials.json"));
  ::unsetenv("HOME");
  EXPECT_EQ(get_agent_port(), 9002);
  ::setenv("HOME", "", 1);
  EXPECT_EQ(get_agent_port(), 9002);
  ::setenv("HOME", (m_home.string() + "\xFF").c_str(), 1);
  EXPECT_EQ(get_agent_port(), 9002);
}

TEST_F(DiscoveryTest, ANonRegularFileGivesTheDefaultWithoutBlocking) {
  fs::create_directory(file());
  EXPECT_EQ(get_agent_port(), 9002);
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // no writer: a plain open would wait for ever
  EXPECT_EQ(get_agent_port(), 9002);
  fs::remove(file());
  write(R"({"local_http_port": 8080})");
  fs::permissions(file(), fs::perms::none);
  if (::geteuid() != 0) {  // root reads it regardless
    EXPECT_EQ(get_agent_port(), 9002);
  }
}

// Bytes this process has read so far, from any file.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST_F(DiscoveryTest, AFileLargerThanAnyDiscoveryFileGivesTheDefaultWithoutBeingRead) {
  constexpr std::size_t limit = 64 * 1024;
  const std::string port = R"({"local_http_port": 8080})";
  // At the limit, padded with the blanks JSON allows after the value, the file still counts.
  write(port + std::string(limit - port.size(), '\n'));
  EXPECT_EQ(get_agent_port(), 8080);
  write(port + std::string(limit - port.size() + 1, '\n'));
  EXPECT_EQ(get_agent_port(), 9002);

  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a sparse 1 GiB file", [&] { write(port); fs::resize_file(file(), std::uintmax_t{1} << 30); }},
      {"a sparse 64 GiB file", [&] { write(port); fs::resize_file(file(), std::uintmax_t{64} << 30); }},
      // Endless, and its size reads as 0.
      {"a link to /proc/self/pagemap", [&] { fs::create_symlink("/proc/self/pagemap", file()); }},
  };
  for (const auto& c : cases) {
    fs::remove(file());
    c.make();
    const auto before = bytes_read();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(get_agent_port(), 9002) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.what;
    // The limit and a little more (this count includes reading /proc/self/io), never the file.
    EXPECT_LE(bytes_read() - before, limit + 4096) << c.what;
  }
}

TEST_F(DiscoveryTest, ManyThreadsMayAskAtOnce) {
  write(R"({"local_http_port": 8080})");
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) right += get_agent_port() == 8080;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(right.load(), 400);
}

// The JSON conformance suite: nothing crashes or hangs, every malformed text gives the default,
// and any well-formed value beside the port leaves the port intact.
TEST_F(DiscoveryTest, SurvivesTheJsonConformanceFiles) {
  fs::path suite = JSON_TEST_PARSING_DIR;
  if (!fs::is_directory(suite)) GTEST_SKIP() << "conformance files not found at " << suite;
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(suite)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string name = entry.path().filename().string();
    ++seen;
    write(text);
    auto port = get_agent_port();
    if (name.starts_with("n_")) {
      EXPECT_EQ(port, 9002) << name;
    }
    if (name.starts_with("y_")) {
      write("{\"other\": " + text + ", \"local_http_port\": 8080}");
      EXPECT_EQ(get_agent_port(), 8080) << name;
    }
  }
  EXPECT_GT(seen, 300);
}

}  // namespace
