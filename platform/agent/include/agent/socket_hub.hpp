// Every open event socket, so that a frame can reach them all and tests can cut them off.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace agent {

class WebsocketSession;

class SocketHub {
 public:
  void join(const std::shared_ptr<WebsocketSession>& session);
  std::size_t broadcast(const std::string& text);
  std::size_t close_all();
  std::size_t open_count();
  bool refusing() const { return m_refusing; }
  void set_refusing(bool refusing) { m_refusing = refusing; }

 private:
  std::vector<std::shared_ptr<WebsocketSession>> live();
  std::vector<std::weak_ptr<WebsocketSession>> m_sessions;
  bool m_refusing = false;
};

}  // namespace agent
