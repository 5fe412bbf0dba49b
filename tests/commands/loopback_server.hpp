// A small HTTP(S) server on 127.0.0.1 for tests: one thread per connection, answers from a
// handler, and a way to accept a request and never answer it.
#pragma once

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

using Request = http::request<http::string_body>;

// The reply a handler returns. The default arguments let a handler return just a status or a body,
// and headers are set on the response in the order given.
struct Answer {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  Answer(unsigned status = 200, std::string body = {}, Headers headers = {})
      : status(status), body(std::move(body)), headers(std::move(headers)) {}
  // Reads the request, then keeps the connection open without a reply.
  static Answer hanging() {
    Answer answer;
    answer.hang = true;
    return answer;
  }

  unsigned status;
  std::string body;
  Headers headers;
  // When true, status, body and headers are ignored.
  bool hang = false;
};

class LoopbackServer {
 public:
  using Handler = std::function<Answer(const Request&)>;

  // With a certificate and key (PEM files) the server speaks TLS.
  explicit LoopbackServer(Handler handler, std::optional<std::pair<std::string, std::string>> tls = {})
      : m_handler(std::move(handler)), m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // The TLS context is ready before the accept thread starts. A bad certificate or key file
    // throws from the constructor before any thread exists.
    if (tls) {
      m_tls.emplace(asio::ssl::context::tls_server);
      m_tls->use_certificate_chain_file(tls->first);
      m_tls->use_private_key_file(tls->second, asio::ssl::context::pem);
    }
    m_thread = std::thread([this] { accept_loop(); });
  }

  // Steps in order: set the stop flag, wake and close the acceptor so accept_loop returns, and
  // shut down every open socket so blocked reads return, hanging ones included. The accept thread
  // is joined before the workers because only it adds to m_workers.
  ~LoopbackServer() {
    m_stopping = true;
    boost::system::error_code ignored;
    ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);  // wakes the blocked accept(); close() does not
    m_acceptor.close(ignored);
    {
      std::lock_guard lock(m_lock);
      // A shutdown from this thread ends the blocked read in that socket's worker. The worker
      // still removes its own entry.
      for (auto* socket : m_open) socket->shutdown(tcp::socket::shutdown_both, ignored);
    }
    if (m_thread.joinable()) m_thread.join();
    for (auto& worker : m_workers) worker.join();
  }

  std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }
  // Counts every request read, hanging ones included.
  int requests() const { return m_requests.load(); }
  int connections() const { return m_connections.load(); }
  // Connections the server holds now: a client that closes its side ends the server's.
  int open_connections() const {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_open.size());
  }
  std::optional<Request> last_request() const {
    std::lock_guard lock(m_lock);
    return m_last;
  }

 private:
  // Each worker thread holds a shared_ptr to its socket, so the socket lives as long as serve.
  // m_open keeps raw pointers, which serve removes before it returns.
  void accept_loop() {
    while (!m_stopping) {
      auto socket = std::make_shared<tcp::socket>(m_io);
      boost::system::error_code error;
      m_acceptor.accept(*socket, error);
      // Any accept error ends the loop; this is how the destructor's shutdown stops it.
      if (error) return;
      ++m_connections;
      // The socket and its worker are added under the lock, so the destructor cannot shut down
      // sockets between the two steps.
      std::lock_guard lock(m_lock);
      m_open.push_back(socket.get());
      m_workers.emplace_back([this, socket] { serve(socket); });
    }
  }

  template <typename Stream>
  void exchange(Stream& stream) {
    boost::beast::flat_buffer buffer;
    // Serves the requests on one connection in turn while the client keeps it alive. buffer
    // carries bytes read past one request into the next.
    for (;;) {
      Request request;
      boost::system::error_code error;
      http::read(stream, buffer, request, error);
      if (error) return;
      ++m_requests;
      {
        std::lock_guard lock(m_lock);
        m_last = request;
      }
      Answer answer = m_handler(request);
      if (answer.hang) {
        // This second read blocks until the client closes or the destructor shuts the socket down;
        // its result is dropped.
        http::read(stream, buffer, request, error);  // until the client or the server gives up
        return;
      }
      // The status number is cast without a check, so a handler can return any value.
      http::response<http::string_body> response(static_cast<http::status>(answer.status), 11);
      for (auto& [name, value] : answer.headers) response.set(name, value);
      response.body() = answer.body;
      response.prepare_payload();
      http::write(stream, response, error);
      // Ends after a write error, or when the request asks for the connection to close.
      if (error || !request.keep_alive()) return;
    }
  }

  void serve(std::shared_ptr<tcp::socket> socket) {
    if (m_tls) {
      // The TLS stream holds the socket by reference, so the socket listed in m_open is the one in
      // use. A failed handshake ends the connection before any request is counted.
      asio::ssl::stream<tcp::socket&> stream(*socket, *m_tls);
      boost::system::error_code error;
      stream.handshake(asio::ssl::stream_base::server, error);
      if (!error) exchange(stream);
    } else {
      exchange(*socket);
    }
    boost::system::error_code ignored;
    // Shuts down both directions before unregistering, so the client sees the end of the
    // connection by the time serve returns.
    socket->shutdown(tcp::socket::shutdown_both, ignored);
    std::lock_guard lock(m_lock);
    m_open.remove(socket.get());
  }

  Handler m_handler;
  asio::io_context m_io;
  tcp::acceptor m_acceptor;
  std::optional<asio::ssl::context> m_tls;
  std::thread m_thread;
  std::vector<std::thread> m_workers;
  std::list<tcp::socket*> m_open;
  mutable std::mutex m_lock;
  std::optional<Request> m_last;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_requests{0};
  std::atomic<int> m_connections{0};
};

}  // namespace test_support
