// Canned replies that tests put in place of a route's own: status, body, content type, delay.
#include "agent/route_overrides.hpp"

#include <algorithm>

#include "agent/json_text.hpp"

namespace agent {

// The first invalid member ends validation with its message. A member that is absent or null stays
// unset.
std::expected<RouteOverride, std::string> parse_route_override(const nlohmann::json& spec) {
  if (!spec.is_object()) return std::unexpected("a route override is a JSON object");
  RouteOverride entry;
  const auto path = spec.find("path");
  if (path == spec.end() || !path->is_string() || !path->get_ref<const std::string&>().starts_with("/"))
    return std::unexpected("a route override needs a \"path\" starting with /");
  // Stored exactly as given, and find compares it with the request path by plain equality.
  entry.path = *path;
  if (auto method = spec.find("method"); method != spec.end() && !method->is_null()) {
    if (!method->is_string()) return std::unexpected("\"method\" must be a text");
    entry.method = *method;
    // Uppercased, so "get" matches a request for "GET". Both "*" and a missing method end up
    // empty, which find treats as any method.
    std::transform(entry.method.begin(), entry.method.end(), entry.method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (entry.method == "*") entry.method.clear();
  }
  if (auto status = spec.find("status"); status != spec.end() && !status->is_null()) {
    // is_number_unsigned rejects negative numbers and floats, so 200.0 fails here.
    if (!status->is_number_unsigned() || *status < 100 || *status > 599)
      return std::unexpected("\"status\" must be an HTTP status code");
    entry.status = status->get<unsigned>();
  }
  if (auto body = spec.find("body"); body != spec.end()) {
    // A string body is sent as it is. Any other JSON value is serialized and typed
    // application/json, e.g. {"a":1}.
    entry.body = body->is_string() ? body->get<std::string>() : json_text(*body);
    if (!body->is_string()) entry.content_type = "application/json";
    else entry.content_type = "text/plain; charset=utf-8";
  }
  // An explicit content_type overrides the type chosen from the body above.
  if (auto type = spec.find("content_type"); type != spec.end() && !type->is_null()) {
    if (!type->is_string()) return std::unexpected("\"content_type\" must be a text");
    entry.content_type = *type;
  }
  if (auto delay = spec.find("delay_ms"); delay != spec.end() && !delay->is_null()) {
    // is_number also accepts fractions, and get<long long> truncates them, so 1.9 gives 1 ms.
    if (!delay->is_number() || *delay < 0 || *delay > 600'000)
      return std::unexpected("\"delay_ms\" must be between 0 and 600000");
    entry.delay = std::chrono::milliseconds(delay->get<long long>());
  }
  if (auto trickle = spec.find("trickle_ms"); trickle != spec.end() && !trickle->is_null()) {
    if (!trickle->is_number() || *trickle < 0 || *trickle > 60'000)
      return std::unexpected("\"trickle_ms\" must be between 0 and 60000");
    entry.trickle = std::chrono::milliseconds(trickle->get<long long>());
  }
  return entry;
}

void RouteOverrides::set(RouteOverride entry) {
  // Keeps one entry per method and path pair. A replacement moves to the end of the list.
  std::erase_if(m_entries, [&](const RouteOverride& old) {
    return old.method == entry.method && old.path == entry.path;
  });
  m_entries.push_back(std::move(entry));
}

void RouteOverrides::clear() { m_entries.clear(); }

const RouteOverride* RouteOverrides::find(const std::string& method, const std::string& path) const {
  // Preflights never match an override, so handle always answers OPTIONS by itself.
  if (method == "OPTIONS") return nullptr;
  // An exact method beats the catch-all, whatever the order they were set in.
  const RouteOverride* any = nullptr;
  for (const auto& entry : m_entries) {
    if (entry.path != path) continue;
    if (entry.method == method) return &entry;
    if (entry.method.empty()) any = &entry;
  }
  return any;
}

// When the override replaces the reply, the route's reply is discarded: status defaults to 200,
// body to empty, type to plain text. Otherwise the route's status and body are kept.
Reply RouteOverrides::apply(const RouteOverride& entry, Reply own) {
  if (replaces_reply(entry)) {
    own = Reply{};
    own.status = entry.status.value_or(200);
    own.body = entry.body.value_or("");
    own.content_type = "text/plain; charset=utf-8";
  }
  if (entry.content_type) own.content_type = *entry.content_type;
  // Delay and trickle are copied from the entry in both cases.
  own.delay = entry.delay;
  own.trickle = entry.trickle;
  return own;
}

}  // namespace agent
