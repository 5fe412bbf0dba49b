// The request and reply shapes the agent's handlers work with, free of any network type.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace agent {

struct Request {
  std::string method;        // "GET", "POST", ...
  std::string target;        // as received, query included
  std::string path;          // target without the query
  std::string origin;        // the Origin header, empty when absent
  std::string content_type;  // the Content-Type header, empty when absent
  std::string request_headers;  // Access-Control-Request-Headers of a preflight
  bool private_network = false; // Access-Control-Request-Private-Network: true
  std::string body;
};

struct Reply {
  unsigned status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::chrono::milliseconds delay{0};
  // Above zero: the head goes out at once, then the body one byte per this interval.
  std::chrono::milliseconds trickle{0};
  std::vector<std::pair<std::string, std::string>> headers;
};

// What the agent does with a request to open an event socket.
struct SocketAnswer {
  std::optional<Reply> refusal;        // answered with this instead of the upgrade
  std::chrono::milliseconds delay{0};  // the upgrade is answered only after this long
};

Reply json_reply(unsigned status, std::string body);
Reply text_reply(unsigned status, std::string body);
// A JSON object {"error": message}: the form every failure of the JSON routes takes.
Reply error_reply(unsigned status, const std::string& message);

}  // namespace agent
