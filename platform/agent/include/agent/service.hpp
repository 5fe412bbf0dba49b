// What an HTTP listener serves: the agent's own routes, or the control interface for tests.
#pragma once

#include <optional>

#include "agent/exchange.hpp"

namespace agent {

class SocketHub;

class Service {
 public:
  virtual ~Service() = default;
  virtual Reply handle(const Request& request) = 0;
  // A request to open a WebSocket: a refusal, or when (at once, or after a delay) it may open
  // and join hub().
  virtual SocketAnswer check_socket(const Request& request) = 0;
  virtual SocketHub* hub() = 0;
};

}  // namespace agent
