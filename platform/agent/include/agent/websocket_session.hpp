// One event socket: accepts the upgrade, sends queued text frames in order, ignores what the
// client sends, and closes on request.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace agent {

// The hub this session joins; a session holds only a reference to it, so the hub must outlive
// every session.
class SocketHub;

class WebsocketSession : public std::enable_shared_from_this<WebsocketSession> {
 public:
  WebsocketSession(boost::asio::ip::tcp::socket&& socket, SocketHub& hub);
  // Takes the upgrade request by value and accepts the WebSocket handshake with it; is_open stays
  // false until that succeeds.
  void run(boost::beast::http::request<boost::beast::http::string_body> request);
  // Frames are queued and written one at a time, in the order send was called.
  void send(std::shared_ptr<const std::string> text);
  void close();
  // False both before the handshake completes and from the moment a close has begun, so no new
  // frames are aimed at a closing socket.
  bool is_open() const { return m_open && !m_closing; }

 private:
  void on_accept(boost::beast::error_code error);
  void do_read();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void do_write();
  void on_write(boost::beast::error_code error, std::size_t bytes);
  void do_close();
  void on_close(boost::beast::error_code error);

  boost::beast::websocket::stream<boost::beast::tcp_stream> m_ws;
  boost::beast::flat_buffer m_buffer;
  // Pointers to constant text, so several sessions' queues can hold the same frame.
  std::deque<std::shared_ptr<const std::string>> m_queue;
  SocketHub& m_hub;
  bool m_open = false;
  // Set when a close is requested, possibly while a write is still under way.
  bool m_closing = false;
  bool m_close_sent = false;
};

}  // namespace agent
