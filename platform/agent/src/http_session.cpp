// One HTTP connection: reads requests within the size limits, answers each through its
// service (after the reply's delay, its body trickled when asked), and hands WebSocket upgrades
// to the service's hub.
#include "agent/http_session.hpp"

#include <chrono>
#include <exception>
#include <sstream>

#include <boost/asio/write.hpp>

#include <boost/beast/websocket.hpp>

#include "agent/service.hpp"
#include "agent/socket_hub.hpp"
#include "agent/websocket_session.hpp"

namespace agent {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Limits each read, each write and each trickled byte; it is switched off while a delay or a held
// upgrade waits.
constexpr auto read_timeout = std::chrono::seconds(120);

}  // namespace

Request to_request(const http::request<http::string_body>& message) {
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  // The path stops at the first '?', so "/devices?x=1" gives "/devices"; the query survives only
  // in target.
  request.path = request.target.substr(0, request.target.find('?'));
  request.origin = std::string(message[http::field::origin]);
  request.content_type = std::string(message[http::field::content_type]);
  request.request_headers = std::string(message[http::field::access_control_request_headers]);
  // Only the exact text "true" counts; a missing header gives false.
  request.private_network = message["Access-Control-Request-Private-Network"] == "true";
  request.body = message.body();
  return request;
}

namespace {

// The reply to a request that could not be read at all.
Reply read_failure(const beast::error_code& error) {
  // 413 and 431 name the limit hit; any other parse failure is a plain 400.
  if (error == http::error::body_limit)
    return error_reply(413, "Request body too large: the limit is 64 MiB");
  if (error == http::error::header_limit) return error_reply(431, "Request headers too large");
  return error_reply(400, "Bad request: " + error.message());
}

}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket&& socket, Service& service)
    : m_stream(std::move(socket)), m_delay(m_stream.get_executor()), m_service(service) {}

void HttpSession::run() { do_read(); }

void HttpSession::do_read() {
  // A parser is used for one message only, so each request gets a fresh one with the limits set
  // again.
  m_parser.emplace();
  m_parser->body_limit(max_body_bytes);
  m_parser->header_limit(32 * 1024);
  m_stream.expires_after(read_timeout);
  http::async_read(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code error, std::size_t) {
  // These mean the peer left, timed out or the session was cancelled: the connection is closed
  // with no reply.
  if (error == http::error::end_of_stream || error == beast::error::timeout ||
      error == boost::asio::error::operation_aborted || error == boost::asio::error::connection_reset ||
      error == boost::asio::error::eof) {
    return do_close();
  }
  if (error) {
    // The request could not be read, so part of it may still be arriving; the reply closes the
    // connection and the rest is drained.
    m_drain = true;
    return do_reply(read_failure(error), false);
  }

  auto message = m_parser->release();
  const Request request = to_request(message);

  if (beast::websocket::is_upgrade(message)) {
    SocketAnswer answer;
    try {
      answer = m_service.check_socket(request);
    } catch (const std::exception& failure) {
      // A throwing check becomes a 500 refusal rather than ending the session.
      answer.refusal = error_reply(500, failure.what());
    }
    // Also refused with 404 when the service has no hub, such as a service with no event sockets.
    if (answer.refusal || !m_service.hub()) {
      return do_reply(answer.refusal.value_or(error_reply(404, "No event socket here")), false);
    }
    m_upgrade = std::move(message);
    // Without this the read timeout could fire while the handshake is held back.
    m_stream.expires_never();
    if (answer.delay.count() == 0) return do_upgrade();
    // A handshake held back: the client waits for an answer that comes late, or never.
    m_delay.expires_after(answer.delay);
    // The handler holds the session alive through the wait; a cancelled wait simply skips the
    // upgrade.
    m_delay.async_wait([self = shared_from_this()](beast::error_code waited) {
      if (!waited) self->do_upgrade();
    });
    return;
  }

  Reply reply;
  try {
    reply = m_service.handle(request);
  } catch (const std::exception& failure) {
    reply = error_reply(500, std::string("Internal error: ") + failure.what());
  }
  // Keep-alive follows the request, so the connection is reused only when the client asked for it.
  do_reply(std::move(reply), message.keep_alive());
}

void HttpSession::do_upgrade() {
  // The socket leaves the HTTP stream for the new WebSocket session, which is handed the stored
  // upgrade request.
  std::make_shared<WebsocketSession>(m_stream.release_socket(), *m_service.hub())->run(std::move(m_upgrade));
}

void HttpSession::do_reply(Reply reply, bool keep_alive) {
  m_response = {};
  m_response.version(11);
  m_response.result(static_cast<http::status>(reply.status));
  m_response.set(http::field::server, "lumenvale-agent");
  m_response.set(http::field::access_control_allow_origin, "*");
  // 204 and 304 replies carry no body or content type.
  if (reply.status != 204 && reply.status != 304) {
    m_response.set(http::field::content_type, reply.content_type);
    m_response.body() = std::move(reply.body);
  }
  // Reply headers are set after the defaults, so a reply can override the server or CORS header.
  for (auto& [name, value] : reply.headers) m_response.set(name, value);
  m_response.keep_alive(keep_alive);
  // Sets Content-Length from the body, which the trickled path also relies on, since it writes the
  // serialised bytes itself.
  m_response.prepare_payload();
  m_trickle = reply.trickle;

  if (reply.delay.count() > 0) {
    // The timeout is paused so a long reply delay is not cut off; do_write starts it again.
    m_stream.expires_never();
    m_delay.expires_after(reply.delay);
    m_delay.async_wait(beast::bind_front_handler(&HttpSession::on_delay, shared_from_this()));
    return;
  }
  do_write();
}

void HttpSession::on_delay(beast::error_code error) {
  if (error) return do_close();
  do_write();
}

void HttpSession::do_write() {
  m_stream.expires_after(read_timeout);
  if (m_trickle.count() > 0) {
    std::ostringstream bytes;
    bytes << m_response;
    m_trickled = bytes.str();
    // The head goes out whole; only the body trickles.
    const auto head = m_trickled.find("\r\n\r\n");
    // Starts the byte count after the blank line; if none is found the whole text counts as sent
    // at once.
    m_trickled_sent = head == std::string::npos ? m_trickled.size() : head + 4;
    boost::asio::async_write(m_stream, boost::asio::buffer(m_trickled.data(), m_trickled_sent),
                             beast::bind_front_handler(&HttpSession::on_trickle, shared_from_this()));
    return;
  }
  http::async_write(m_stream, m_response, beast::bind_front_handler(&HttpSession::on_write, shared_from_this()));
}

void HttpSession::on_trickle(beast::error_code error, std::size_t) {
  if (error) return do_close();
  // All bytes out: continue as for a normal write, keeping or closing the connection.
  if (m_trickled_sent >= m_trickled.size()) return on_write(error, 0);
  // One byte per pause: a 10-byte body at 100 ms per byte ends about a second after the head.
  m_delay.expires_after(m_trickle);
  m_delay.async_wait(beast::bind_front_handler(&HttpSession::on_trickle_pause, shared_from_this()));
}

void HttpSession::on_trickle_pause(beast::error_code error) {
  if (error) return do_close();
  do_trickle();
}

void HttpSession::do_trickle() {
  m_stream.expires_after(read_timeout);
  // The counter advances before the write finishes; the pointer stays valid because m_trickled is
  // not changed until the reply is done.
  const char* next = m_trickled.data() + m_trickled_sent++;
  boost::asio::async_write(m_stream, boost::asio::buffer(next, 1),
                           beast::bind_front_handler(&HttpSession::on_trickle, shared_from_this()));
}

void HttpSession::on_write(beast::error_code error, std::size_t) {
  if (error) return do_close();
  // Covers both replies to clients that did not ask for keep-alive and the read failures, which
  // are sent with keep-alive off.
  if (!m_response.keep_alive()) return do_close();
  do_read();
}

void HttpSession::do_close() {
  beast::error_code ignored;
  // Only the sending side is shut, so the client still receives everything already written.
  m_stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  if (m_drain) do_drain();
}

// After refusing a request whose body is still arriving (a 413 before the upload is read),
// read the rest and drop it: closing with unread data resets the connection, and the client
// would see a broken connection in place of the reply.
void HttpSession::do_drain() {
  // Each read restarts a 10 second limit, so a client that stops sending ends the drain.
  m_stream.expires_after(std::chrono::seconds(10));
  m_stream.async_read_some(boost::asio::buffer(m_discard),
                           beast::bind_front_handler(&HttpSession::on_drain, shared_from_this()));
}

void HttpSession::on_drain(beast::error_code error, std::size_t) {
  // Reads and discards until end of stream, timeout or any other error; then the session ends.
  if (!error) do_drain();
}

}  // namespace agent
