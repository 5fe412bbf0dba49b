// The agent's command line.
#include "agent/options.hpp"

#include <charconv>

namespace agent {

// main prints this text for --help, and also after any argument error.
const char* const usage_text =
    "usage: lumenvale-agent [--port N] [--control-port N] [--scenario FILE]\n"
    "                       [--demo] [--no-demo-messages] [--write-discovery]\n"
    "\n"
    "  --port N           HTTP and WebSocket port on 127.0.0.1 (default 9002, 0 = any free port)\n"
    "  --control-port N   test control interface on 127.0.0.1 (off unless given; 0 = any free port)\n"
    "  --scenario FILE    JSON file replacing demo records and routes\n"
    "  --demo             demo data and a channel message every few seconds (the default)\n"
    "  --no-demo-messages keep the demo data but send no channel messages of its own\n"
    "  --write-discovery  write $HOME/.lumenvale/credentials.json while running\n";

namespace {

// For an unsigned target, from_chars accepts digits only (no sign, space or "0x"). The end check
// rejects trailing text, so "80x" and "" both fail. 0 is accepted and means any free port.
std::expected<std::uint16_t, std::string> parse_port(const std::string& flag, const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > 65535)
    return std::unexpected(flag + ": not a port number: " + text);
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::expected<Options, std::string> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string flag = arg;
    std::optional<std::string> value;
    // Only arguments that start with "--" are split at '=', so "--port=0" gives the flag "--port"
    // and the value "0".
    if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      flag = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    // An inline value wins. Otherwise the lambda consumes the next argument and advances i, so the
    // loop skips it. In ["--scenario", "--demo"], "--demo" is taken as the file name.
    const auto take_value = [&]() -> std::expected<std::string, std::string> {
      if (value) return *value;
      if (i + 1 >= args.size()) return std::unexpected(flag + " needs a value");
      return args[++i];
    };

    if (flag == "--port" || flag == "--control-port") {
      auto text = take_value();
      if (!text) return std::unexpected(text.error());
      auto port = parse_port(flag, *text);
      if (!port) return std::unexpected(port.error());
      if (flag == "--port") options.port = *port;
      else options.control_port = *port;
    } else if (flag == "--scenario") {
      auto text = take_value();
      if (!text) return std::unexpected(text.error());
      options.scenario_file = *text;
    } else if (flag == "--demo" && !value) {
      // The last of --demo and --no-demo-messages decides, so "--no-demo-messages --demo" ends
      // with true.
      options.demo_messages = true;
    } else if (flag == "--no-demo-messages" && !value) {
      options.demo_messages = false;
    } else if (flag == "--write-discovery" && !value) {
      options.write_discovery = true;
    } else if ((flag == "--help" || flag == "-h") && !value) {
      options.help = true;
    } else {
      // The error quotes the whole argument as given, including any "=value".
      return std::unexpected("unknown argument: " + arg);
    }
  }
  // --help does not stop the loop, so a bad argument after it still fails the parse.
  return options;
}

}  // namespace agent
