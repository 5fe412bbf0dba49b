// The agent's HTTP interface: status, devices, transfers (with uploads), channels, publish,
// exec, the event socket, CORS preflights, and the overrides tests put in place.
#pragma once

#include <filesystem>

#include <boost/asio/io_context.hpp>

#include "agent/agent_state.hpp"
#include "agent/request_log.hpp"
#include "agent/route_overrides.hpp"
#include "agent/service.hpp"
#include "agent/socket_hub.hpp"

namespace agent {

// Answers the agent's main port. It keeps references to the state, overrides, log and hub that the
// Agent owns; the Agent declares those members before its router, so they outlive it.
class Router : public Service {
 public:
  Router(boost::asio::io_context& io, AgentState& state, RouteOverrides& overrides, RequestLog& log,
         SocketHub& hub, std::filesystem::path upload_dir);

  Reply handle(const Request& request) override;
  SocketAnswer check_socket(const Request& request) override;
  // Unlike the control interface, which returns null here, this gives HTTP sessions a hub to hand
  // event-socket upgrades to.
  SocketHub* hub() override { return &m_hub; }

 private:
  // The parts pointer and form_error carry what reading a multipart body gave, so a route sees the
  // form without reading the body again.
  Reply route(const Request& request, const std::vector<FormPart>* parts,
              const std::optional<std::string>& form_error);
  Reply send_transfer(const std::vector<FormPart>* parts, const std::optional<std::string>& form_error);
  Reply create_channel(const Request& request);
  Reply publish(const std::string& raw_key, const Request& request);
  Reply exec(const Request& request);
  void advance_transfer(const std::string& id, const char* status);
  std::string local_name() const;

  boost::asio::io_context& m_io;
  AgentState& m_state;
  RouteOverrides& m_overrides;
  RequestLog& m_log;
  SocketHub& m_hub;
  std::filesystem::path m_upload_dir;
};

}  // namespace agent
