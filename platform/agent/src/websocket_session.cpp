// One event socket: accepts the upgrade, sends queued text frames in order, ignores what the
// client sends, and closes on request.
#include "agent/websocket_session.hpp"

#include <boost/asio/dispatch.hpp>

#include "agent/socket_hub.hpp"

namespace agent {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

WebsocketSession::WebsocketSession(boost::asio::ip::tcp::socket&& socket, SocketHub& hub)
    : m_ws(std::move(socket)), m_hub(hub) {}

void WebsocketSession::run(beast::http::request<beast::http::string_body> request) {
  beast::get_lowest_layer(m_ws).expires_never();
  m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  m_ws.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(beast::http::field::server, "lumenvale-agent"); }));
  m_ws.read_message_max(1024 * 1024);
  m_ws.async_accept(request, beast::bind_front_handler(&WebsocketSession::on_accept, shared_from_this()));
}

void WebsocketSession::on_accept(beast::error_code error) {
  if (error) return;
  m_open = true;
  m_ws.text(true);
  m_hub.join(shared_from_this());
  do_read();
  if (!m_queue.empty()) do_write();
}

void WebsocketSession::do_read() {
  m_ws.async_read(m_buffer, beast::bind_front_handler(&WebsocketSession::on_read, shared_from_this()));
}

void WebsocketSession::on_read(beast::error_code error, std::size_t) {
  // A closed or broken socket simply ends the session; the client's frames mean nothing here.
  if (error) {
    m_open = false;
    return;
  }
  m_buffer.consume(m_buffer.size());
  do_read();
}

void WebsocketSession::send(std::shared_ptr<const std::string> text) {
  if (m_closing) return;
  m_queue.push_back(std::move(text));
  if (m_open && m_queue.size() == 1) do_write();
}

void WebsocketSession::do_write() {
  m_ws.async_write(boost::asio::buffer(*m_queue.front()),
                   beast::bind_front_handler(&WebsocketSession::on_write, shared_from_this()));
}

void WebsocketSession::on_write(beast::error_code error, std::size_t) {
  if (error) {
    m_open = false;
    m_queue.clear();
    return;
  }
  m_queue.pop_front();
  if (!m_queue.empty()) return do_write();
  if (m_closing) do_close();
}

void WebsocketSession::close() {
  if (m_closing) return;
  m_closing = true;
  // A close is a write: it waits for the frame being written, Beast allows one at a time.
  if (m_open && m_queue.empty()) do_close();
  if (!m_open) beast::get_lowest_layer(m_ws).close();
}

void WebsocketSession::do_close() {
  if (m_close_sent) return;
  m_close_sent = true;
  m_ws.async_close(websocket::close_code::normal,
                   beast::bind_front_handler(&WebsocketSession::on_close, shared_from_this()));
}

void WebsocketSession::on_close(beast::error_code) { m_open = false; }

}  // namespace agent
