// Accepts connections on one loopback port and starts an HTTP session for each.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>

namespace agent {

class Service;

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds 127.0.0.1:port (0 picks a free port); only loopback clients can ever reach it.
  static std::expected<std::shared_ptr<Listener>, std::string> open(boost::asio::io_context& io,
                                                                    std::uint16_t port, Service& service);
  Listener(boost::asio::io_context& io, Service& service);
  std::uint16_t port() const { return m_port; }
  void run() { do_accept(); }
  void stop();

 private:
  void do_accept();
  void on_accept(boost::beast::error_code error, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& m_io;
  boost::asio::ip::tcp::acceptor m_acceptor;
  Service& m_service;
  std::uint16_t m_port = 0;
};

}  // namespace agent
