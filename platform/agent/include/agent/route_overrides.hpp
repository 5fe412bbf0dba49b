// Canned replies that tests put in place of a route's own: status, body, content type, delay.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agent/exchange.hpp"

namespace agent {

struct RouteOverride {
  std::string method;  // empty matches every method but OPTIONS
  std::string path;
  // With a status or a body the route answers this instead; with neither, the route's own
  // reply goes out, only delayed or relabelled.
  std::optional<unsigned> status;
  std::optional<std::string> body;
  std::optional<std::string> content_type;
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds trickle{0};
};

// {"method", "path", "status", "body" (a text is sent as it is, anything else as JSON),
//  "content_type", "delay_ms", "trickle_ms"}; only "path" is required. On the event socket's
// path a delay holds the handshake back.
std::expected<RouteOverride, std::string> parse_route_override(const nlohmann::json& spec);

class RouteOverrides {
 public:
  void set(RouteOverride entry);  // replaces one for the same method and path
  void clear();
  const RouteOverride* find(const std::string& method, const std::string& path) const;
  // The reply to send: the canned one, or `own` with the delay and content type applied.
  static Reply apply(const RouteOverride& entry, Reply own);
  static bool replaces_reply(const RouteOverride& entry) { return entry.status || entry.body; }

 private:
  std::vector<RouteOverride> m_entries;
};

}  // namespace agent
