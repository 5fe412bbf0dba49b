// Every open event socket, so that a frame can reach them all and tests can cut them off.
#include "agent/socket_hub.hpp"

#include "agent/websocket_session.hpp"

namespace agent {

void SocketHub::join(const std::shared_ptr<WebsocketSession>& session) { m_sessions.push_back(session); }

// Prunes in place every entry whose session is gone or no longer open, and returns strong
// references to the rest so they stay alive while the caller uses them.
std::vector<std::shared_ptr<WebsocketSession>> SocketHub::live() {
  std::vector<std::shared_ptr<WebsocketSession>> out;
  std::erase_if(m_sessions, [&](const std::weak_ptr<WebsocketSession>& weak) {
    auto session = weak.lock();
    if (!session || !session->is_open()) return true;
    out.push_back(std::move(session));
    return false;
  });
  return out;
}

std::size_t SocketHub::broadcast(const std::string& text) {
  // One shared copy of the frame is queued on every session instead of one copy each.
  const auto shared = std::make_shared<const std::string>(text);
  const auto sessions = live();
  for (const auto& session : sessions) session->send(shared);
  return sessions.size();
}

std::size_t SocketHub::close_all() {
  const auto sessions = live();
  for (const auto& session : sessions) session->close();
  // Drops every entry even while its close is still in progress. The count returned is of the
  // sessions that were open before.
  m_sessions.clear();
  return sessions.size();
}

std::size_t SocketHub::open_count() { return live().size(); }

}  // namespace agent
