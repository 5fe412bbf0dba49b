// Canned answers for commands "run" on a device. Nothing is ever executed: the output comes
// from a small table, and anything else is answered the way the device's shell reports an
// unknown command.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace agent {

struct ShellOutput {
  std::string stdout_text;
  std::string stderr_text;
  int exit_code = 0;
};

ShellOutput simulate_command(const nlohmann::json& device, const std::string& command,
                             std::chrono::system_clock::time_point now);

}  // namespace agent
