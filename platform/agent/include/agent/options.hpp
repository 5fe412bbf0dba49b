// The agent's command line.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace agent {

struct Options {
  std::uint16_t port = 9002;                  // 0 picks a free port
  std::optional<std::uint16_t> control_port;  // no control interface unless asked for
  std::optional<std::string> scenario_file;
  bool demo_messages = true;
  bool write_discovery = false;
  bool help = false;
};

std::expected<Options, std::string> parse_options(const std::vector<std::string>& args);
extern const char* const usage_text;

}  // namespace agent
