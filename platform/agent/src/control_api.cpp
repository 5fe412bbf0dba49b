// The control interface tests drive the agent with, on a loopback port of its own.
#include "agent/control_api.hpp"

#include "agent/json_text.hpp"

#include <json_guard/json_guard.hpp>

namespace agent {

using json = nlohmann::json;

namespace {

// A 204 reply is sent without body or content type by the HTTP session.
Reply no_content() {
  Reply reply;
  reply.status = 204;
  return reply;
}

std::expected<json, std::string> parse_body(const Request& request) {
  auto body = json_guard::parse(request.body);
  if (!body) return std::unexpected("Request body " + std::string(json_guard::describe(body.error())));
  // A failed parse is reported with the "Request body" prefix so the 400 tells the caller what was
  // wrong.
  return *std::move(body);
}

}  // namespace

// The frame is sent as /push sends a body: a text as it is, anything else as its JSON.
Reply ControlApi::start_flood(const Request& request) {
  auto body = parse_body(request);
  if (!body) return error_reply(400, body.error());
  const auto frame = body->find("frame");
  const auto count = body->find("count");
  const auto rate = body->find("per_second");
  // find on a non-object yields end, so those lookups are safe before the object check; count must
  // be a non-negative integer, so 10.5 or -1 is rejected, while per_second may be fractional, e.g.
  // 0.5 for one frame every two seconds.
  if (!body->is_object() || frame == body->end() || count == body->end() || !count->is_number_unsigned() ||
      rate == body->end() || !rate->is_number() || *rate <= 0 || *rate > 1e6)
    return error_reply(400, "Expected {\"frame\", \"count\": N, \"per_second\": 0 < R <= 1000000}");
  m_flood.start(frame->is_string() ? frame->get<std::string>() : json_text(*frame), count->get<std::size_t>(),
                rate->get<double>());
  // Reports how many sockets were open when the flood began, not how many will receive every
  // frame.
  return json_reply(200, json_text({{"sockets", m_hub.open_count()}}));
}

// Shared by startup, reset and the /scenario route; refuse_sockets changes the hub only when the
// scenario sets it.
void apply_scenario(const Scenario& scenario, AgentState& state, RouteOverrides& overrides, SocketHub& hub) {
  state.apply(scenario);
  for (const auto& route : scenario.routes) overrides.set(route);
  if (scenario.refuse_sockets) hub.set_refusing(*scenario.refuse_sockets);
}

ControlApi::ControlApi(AgentState& state, RouteOverrides& overrides, RequestLog& log, SocketHub& hub, Flood& flood,
                       std::function<void()> on_reset)
    : m_state(state), m_overrides(overrides), m_log(log), m_hub(hub), m_flood(flood), m_on_reset(std::move(on_reset)) {}

Reply ControlApi::handle(const Request& request) {
  const std::string& method = request.method;
  const std::string& path = request.path;

  // Every OPTIONS request, whatever its path, is answered 204 so cross-origin preflights succeed.
  if (method == "OPTIONS") return no_content();
  if (path == "/routes" && method == "POST") {
    auto body = parse_body(request);
    if (!body) return error_reply(400, body.error());
    // Accepts either one override object or a list of them.
    const json list = body->is_array() ? *body : json::array({*body});
    std::vector<RouteOverride> entries;
    for (const auto& spec : list) {
      auto entry = parse_route_override(spec);
      if (!entry) return error_reply(400, entry.error());
      entries.push_back(std::move(*entry));
    }
    // All entries are parsed before any is set, so one bad entry in a list leaves the existing
    // overrides untouched.
    for (auto& entry : entries) m_overrides.set(std::move(entry));
    return no_content();
  }
  if (path == "/routes" && method == "DELETE") {
    m_overrides.clear();
    return no_content();
  }
  if (path == "/push" && method == "POST") {
    // The raw body goes out unparsed; the reply counts the sockets it reached.
    return json_reply(200, json_text({{"sent", m_hub.broadcast(request.body)}}));
  }
  if (path == "/flood" && method == "POST") return start_flood(request);
  if (path == "/flood" && method == "GET") return json_reply(200, json_text(m_flood.report()));
  if (path == "/flood" && method == "DELETE") {
    m_flood.stop();
    return no_content();
  }
  if (path == "/sockets/close" && method == "POST") {
    return json_reply(200, json_text({{"closed", m_hub.close_all()}}));
  }
  if (path == "/sockets/refuse" && method == "POST") {
    bool refuse = true;
    // An empty body means refuse; a non-empty one must say which.
    if (!request.body.empty()) {
      auto body = parse_body(request);
      if (!body || !body->is_object() || !body->contains("refuse") || !(*body)["refuse"].is_boolean())
        return error_reply(400, "Expected {\"refuse\": true|false}");
      refuse = (*body)["refuse"].get<bool>();
    }
    m_hub.set_refusing(refuse);
    return json_reply(200, json_text({{"refusing", refuse}}));
  }
  if (path == "/sockets" && method == "GET") {
    return json_reply(200, json_text({{"open", m_hub.open_count()}, {"refusing", m_hub.refusing()}}));
  }
  if (path == "/requests" && method == "GET") return json_reply(200, json_text({{"requests", m_log.entries()}}));
  if (path == "/requests" && method == "DELETE") {
    m_log.clear();
    return no_content();
  }
  if (path == "/scenario" && method == "POST") {
    auto body = parse_body(request);
    if (!body) return error_reply(400, body.error());
    auto scenario = parse_scenario(*body);
    if (!scenario) return error_reply(400, scenario.error());
    // Applied on top of the current state, not after a reset; POST /reset first to start from the
    // startup scenario.
    apply_scenario(*scenario, m_state, m_overrides, m_hub);
    return no_content();
  }
  if (path == "/reset" && method == "POST") {
    // The callback given at construction; the agent passes its own reset, which rebuilds state and
    // reapplies the startup scenario.
    m_on_reset();
    return no_content();
  }
  // Any other method and path combination, including a known path with the wrong method, is a 404.
  return error_reply(404, "No control operation " + method + " " + path);
}

}  // namespace agent
