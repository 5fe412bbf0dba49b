// The control interface tests drive the agent with, on a loopback port of its own:
//   POST   /routes          an override (or a list of them) for a route's reply
//   DELETE /routes          drop every override
//   POST   /push            send the body, as it is, as one text frame to every event socket
//   POST   /flood           {"frame", "count", "per_second"}: that many numbered frames at that rate
//   GET    /flood           {"sent", "count", "running", "ended_ms"}; DELETE stops it
//   POST   /sockets/close   close every event socket
//   POST   /sockets/refuse  {"refuse": true|false}: refuse new event sockets, or take them again
//   GET    /sockets         {"open": N, "refusing": bool}
//   GET    /requests        {"requests": [...]} the agent's request log; DELETE clears it
//   POST   /scenario        apply a scenario as --scenario does
//   POST   /reset           back to the state the agent started in, log cleared
#pragma once

#include <functional>

#include "agent/agent_state.hpp"
#include "agent/flood.hpp"
#include "agent/request_log.hpp"
#include "agent/route_overrides.hpp"
#include "agent/service.hpp"
#include "agent/socket_hub.hpp"

namespace agent {

class ControlApi : public Service {
 public:
  ControlApi(AgentState& state, RouteOverrides& overrides, RequestLog& log, SocketHub& hub, Flood& flood,
             std::function<void()> on_reset);

  Reply handle(const Request& request) override;
  SocketAnswer check_socket(const Request&) override { return {error_reply(404, "No event socket here")}; }
  SocketHub* hub() override { return nullptr; }

 private:
  Reply start_flood(const Request& request);

  AgentState& m_state;
  RouteOverrides& m_overrides;
  RequestLog& m_log;
  SocketHub& m_hub;
  Flood& m_flood;
  std::function<void()> m_on_reset;
};

// Applies a scenario's records, routes and socket setting.
void apply_scenario(const Scenario& scenario, AgentState& state, RouteOverrides& overrides, SocketHub& hub);

}  // namespace agent
