// Entry of lumenvale-agent: parses the command line, starts the agent, and tells a caller on
// stdout which ports it took (one JSON line), so that tests can start it on port 0.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "agent/agent.hpp"

int main(int argc, char** argv) {
  try {
    const auto options = agent::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
      std::cerr << "lumenvale-agent: " << options.error() << "\n" << agent::usage_text;
      return 2;
    }
    if (options->help) {
      std::cout << agent::usage_text;
      return 0;
    }
    auto created = agent::Agent::create(*options);
    if (!created) {
      std::cerr << "lumenvale-agent: " << created.error() << "\n";
      return 1;
    }
    auto& agent = **created;
    agent.stop_on_signals();

    nlohmann::json ports = {{"port", agent.port()}};
    if (auto control = agent.control_port()) ports["control_port"] = *control;
    std::cout << ports.dump() << std::endl;
    std::cerr << "lumenvale-agent: listening on http://127.0.0.1:" << agent.port() << "\n";

    agent.run();
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "lumenvale-agent: " << failure.what() << "\n";
    return 1;
  }
}
