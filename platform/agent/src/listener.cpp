// Accepts connections on one loopback port and starts an HTTP session for each.
#include "agent/listener.hpp"

#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include "agent/http_session.hpp"

namespace agent {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Only stores the references; the acceptor starts closed, and open() is what opens, binds and
// starts it listening.
Listener::Listener(asio::io_context& io, Service& service) : m_io(io), m_acceptor(io), m_service(service) {}

std::expected<std::shared_ptr<Listener>, std::string> Listener::open(asio::io_context& io, std::uint16_t port,
                                                                      Service& service) {
  // The listener must be owned by a shared_ptr, because do_accept hands shared_from_this() to each
  // pending accept, and that keeps the listener alive until the handler runs.
  auto listener = std::make_shared<Listener>(io, service);
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  boost::system::error_code error;
  auto& acceptor = listener->m_acceptor;
  acceptor.open(endpoint.protocol(), error);
  // Each step runs only if the one before succeeded, so error holds the first failure, and that
  // failure is the one the message reports.
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) {
    // Reads the port back from the bound socket, so a request for port 0 reports the free port the
    // system picked.
    listener->m_port = acceptor.local_endpoint().port();
    return listener;
  }
  return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error.message());
}

void Listener::stop() {
  boost::system::error_code ignored;
  m_acceptor.close(ignored);
}

void Listener::do_accept() {
  // Each accepted socket gets a new strand, so the handlers of one session run one at a time while
  // separate sessions stay independent.
  m_acceptor.async_accept(asio::make_strand(m_io), boost::beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(boost::beast::error_code error, tcp::socket socket) {
  // stop() closes the acceptor, which aborts the pending accept, and this return ends the loop.
  // Any other accept error only skips that connection, and accepting goes on.
  if (error == asio::error::operation_aborted || !m_acceptor.is_open()) return;
  if (!error) std::make_shared<HttpSession>(std::move(socket), m_service)->run();
  do_accept();
}

}  // namespace agent
