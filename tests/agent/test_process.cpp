// The program itself: the ports line on stdout, the discovery file, and a clean end on SIGTERM.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "agent_fixture.hpp"

namespace agent_test {
namespace {

namespace fs = std::filesystem;

// Runs the real binary in a child with HOME set to a fresh directory, so the discovery file lands
// where the test can read it.
TEST(AgentProcess, WritesDiscoveryWhileRunningAndEndsCleanlyOnSigterm) {
  const fs::path home = fs::temp_directory_path() / ("agent-home-" + std::to_string(::getpid()));
  fs::create_directories(home);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  // In the child, stdout goes into the pipe. _exit(127) runs only if execl fails.
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::setenv("HOME", home.c_str(), 1);
    ::execl(AGENT_BINARY, AGENT_BINARY, "--port", "0", "--write-discovery", "--no-demo-messages", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  // Reads one byte at a time up to the first newline, so none of the child's later output is
  // taken. The ports line must therefore be the first thing on stdout.
  for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';) line += c;
  ::close(out[0]);

  const auto ports = nlohmann::json::parse(line);
  const std::uint16_t port = ports["port"];
  EXPECT_GT(port, 0);
  // No control port was asked for, so the line has no control_port.
  EXPECT_FALSE(ports.contains("control_port"));
  EXPECT_EQ(get(port, "/api/status").status, 200u);

  const fs::path discovery = home / ".lumenvale/credentials.json";
  std::ifstream in(discovery);
  std::stringstream text;
  text << in.rdbuf();
  // The discovery file holds the HTTP port and nothing else.
  EXPECT_EQ(nlohmann::json::parse(text.str()), nlohmann::json({{"local_http_port", port}}));

  ::kill(child, SIGTERM);
  int status = 0;
  // Reaps the child. A normal exit with status 0 and the discovery file gone together show a clean
  // end on SIGTERM.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(discovery));
  fs::remove_all(home);
}

TEST(AgentProcess, RefusesBadArgumentsAndATakenPort) {
  // 70000 is above 65535, the second --port has no value, --bogus is unknown, and the scenario
  // file does not exist. Each must end with a non-zero status.
  for (const std::string args : {"--port 70000", "--port", "--bogus", "--scenario /nonexistent/file.json"}) {
    const std::string command = std::string(AGENT_BINARY) + " " + args + " --control-port 0 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << args;
  }
  boost::asio::io_context io;
  // Binding port 0 takes a free port, and the acceptor keeps it held while the agent tries it. A
  // taken port must give exit code 1 exactly.
  tcp::acceptor taken(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::string command =
      std::string(AGENT_BINARY) + " --port " + std::to_string(taken.local_endpoint().port()) + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
}  // namespace agent_test
