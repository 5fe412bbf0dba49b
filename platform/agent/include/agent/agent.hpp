// The agent stand-in as a whole: its state, both listeners, the event sockets, the demo's
// channel messages, the upload folder and the discovery file, on one I/O thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "agent/agent_state.hpp"
#include "agent/control_api.hpp"
#include "agent/discovery_file.hpp"
#include "agent/flood.hpp"
#include "agent/listener.hpp"
#include "agent/options.hpp"
#include "agent/request_log.hpp"
#include "agent/route_overrides.hpp"
#include "agent/router.hpp"
#include "agent/socket_hub.hpp"

namespace agent {

class Agent {
 public:
  // Reads the scenario, binds the ports and writes the discovery file; nothing runs yet.
  static std::expected<std::unique_ptr<Agent>, std::string> create(const Options& options);
  ~Agent();

  std::uint16_t port() const { return m_listener->port(); }
  std::optional<std::uint16_t> control_port() const;
  void stop_on_signals();
  void run();   // until stop() or a signal
  void stop();  // from any thread

 private:
  Agent(const Options& options, Scenario startup, std::filesystem::path upload_dir);
  void reset();
  void schedule_demo_message();
  void on_demo_timer(boost::system::error_code error);
  void shutdown();

  boost::asio::io_context m_io;
  Options m_options;
  Scenario m_startup;
  std::filesystem::path m_upload_dir;
  AgentState m_state;
  RouteOverrides m_overrides;
  RequestLog m_log;
  SocketHub m_hub;
  Flood m_flood;
  Router m_router;
  ControlApi m_control;
  std::shared_ptr<Listener> m_listener;
  std::shared_ptr<Listener> m_control_listener;
  std::unique_ptr<DiscoveryFile> m_discovery;
  boost::asio::signal_set m_signals;
  boost::asio::steady_timer m_demo_timer;
  std::size_t m_demo_count = 0;
  bool m_demo_messages;
};

}  // namespace agent
