// One HTTP connection: reads requests within the size limits, answers each through its
// service (after the reply's delay, its body trickled when asked), and hands WebSocket upgrades
// to the service's hub.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "agent/exchange.hpp"

namespace agent {

class Service;

// The largest request body the agent takes; larger uploads get 413.
inline constexpr std::size_t max_body_bytes = 64 * 1024 * 1024;

// What the routes see of a request Beast has read: method, target and path, the headers they use,
// the body.
Request to_request(const boost::beast::http::request<boost::beast::http::string_body>& message);

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket&& socket, Service& service);
  void run();

 private:
  void do_read();
  void on_read(boost::beast::error_code error, std::size_t bytes);
  void do_reply(Reply reply, bool keep_alive);
  void on_delay(boost::beast::error_code error);
  void do_write();
  void on_write(boost::beast::error_code error, std::size_t bytes);
  void do_trickle();
  void on_trickle(boost::beast::error_code error, std::size_t bytes);
  void on_trickle_pause(boost::beast::error_code error);
  void do_upgrade();
  void do_close();
  void do_drain();
  void on_drain(boost::beast::error_code error, std::size_t bytes);

  boost::beast::tcp_stream m_stream;
  boost::beast::flat_buffer m_buffer;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
  boost::beast::http::response<boost::beast::http::string_body> m_response;
  boost::beast::http::request<boost::beast::http::string_body> m_upgrade;
  std::chrono::milliseconds m_trickle{0};
  std::string m_trickled;  // the whole reply as bytes, while it trickles out
  std::size_t m_trickled_sent = 0;
  boost::asio::steady_timer m_delay;
  Service& m_service;
  std::array<char, 64 * 1024> m_discard{};
  bool m_drain = false;
};

}  // namespace agent
