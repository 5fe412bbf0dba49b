// Runs an agent in the test process on free loopback ports, with small blocking clients for
// its HTTP routes, its control interface and its event socket.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/agent.hpp"
#include "agent/text.hpp"

namespace agent_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Plain copy of one HTTP reply. json() parses the body anew on each call and throws
// nlohmann::json's parse error when the body is not JSON.
struct Response {
  unsigned status = 0;
  std::string body;
  std::map<std::string, std::string> headers;
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// Writes the bytes exactly as given over a fresh connection and reads one response. This lets a
// test send what no request builder would make, such as a bad request line or a huge
// Content-Length. Each call has its own io_context and socket, and a connect or read failure
// throws beast::system_error to the caller.
inline Response send_raw(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  asio::write(stream.socket(), asio::buffer(bytes));
  beast::flat_buffer buffer;
  http::response<http::string_body> reply;
  http::read(stream, buffer, reply);
  Response out{reply.result_int(), reply.body(), {}};
  // Names keep the server's spelling, so lookups must match its case, as with
  // headers.at("Content-Type"). A repeated header keeps only its last value.
  for (const auto& field : reply) out.headers[std::string(field.name_string())] = std::string(field.value());
  return out;
}

// Builds an HTTP/1.1 request (Beast writes the version as 11) and serializes it with operator<<
// into send_raw. The extra headers are set after Host, so they can replace it.
inline Response request(std::uint16_t port, http::verb method, const std::string& target, const std::string& body = "",
                        const std::string& content_type = "application/json",
                        const std::map<std::string, std::string>& headers = {}) {
  http::request<http::string_body> message{method, target, 11};
  message.set(http::field::host, "localhost");
  for (const auto& [name, value] : headers) message.set(name, value);
  // With an empty body no Content-Type is set, so content_type has no effect on bodyless requests.
  // prepare_payload then sets the length fields to match the body.
  if (!body.empty()) {
    message.set(http::field::content_type, content_type);
    message.body() = body;
  }
  message.prepare_payload();
  std::ostringstream bytes;
  bytes << message;
  return send_raw(port, bytes.str());
}

inline Response get(std::uint16_t port, const std::string& target) { return request(port, http::verb::get, target); }
inline Response post(std::uint16_t port, const std::string& target, const std::string& body,
                     const std::string& content_type = "application/json") {
  return request(port, http::verb::post, target, body, content_type);
}

// Blocking WebSocket client whose constructor connects and completes the upgrade. A refused
// handshake throws from construction, which the refuse tests check with EXPECT_THROW.
class EventSocket {
 public:
  explicit EventSocket(std::uint16_t port, const std::string& target = "/ws/local") : m_ws(m_io) {
    beast::get_lowest_layer(m_ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    m_ws.handshake("localhost", target);
  }
  std::string read() {
    // Each read sets a five-second deadline, so a frame that never comes ends in an error instead
    // of a hung test.
    beast::get_lowest_layer(m_ws).expires_after(std::chrono::seconds(5));
    beast::flat_buffer buffer;
    m_ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
  }
  // Reads until the server closes the socket; true for a clean close.
  bool closed_by_server() {
    try {
      read();
      return false;
    } catch (const beast::system_error& error) {
      // Any other error, such as the deadline running out, does not count as a clean close.
      return error.code() == beast::websocket::error::closed;
    }
  }

 private:
  // m_io is declared before m_ws, so it is built first and destroyed last.
  asio::io_context m_io;
  beast::websocket::stream<beast::tcp_stream> m_ws;
};

class AgentTest : public ::testing::Test {
 protected:
  // The port fields are forced to 0 whatever the caller passes, so each agent binds free ports.
  // Demo messages are turned off so no unasked-for frames reach the sockets. A failed ASSERT_TRUE
  // returns from start only, leaving m_agent empty and no thread started.
  void start(agent::Options options = {}) {
    options.port = 0;
    options.control_port = 0;
    options.demo_messages = false;
    auto created = agent::Agent::create(options);
    ASSERT_TRUE(created) << created.error();
    m_agent = std::move(*created);
    // run blocks on this thread until TearDown calls stop.
    m_thread = std::thread([this] { m_agent->run(); });
  }
  void SetUp() override { start(); }
  void TearDown() override {
    // Returns early when start failed, since there is then no thread to join.
    if (!m_agent) return;
    m_agent->stop();
    m_thread.join();
    m_agent.reset();
  }
  // Stops and joins the current agent before creating a new one from the new options. m_agent is
  // null in between.
  void restart(agent::Options options) {
    TearDown();
    start(std::move(options));
  }
  std::uint16_t port() const { return m_agent->port(); }
  // Dereferences the optional without a check. The tests rely on the agent opening a control port
  // when start sets control_port to 0.
  std::uint16_t control() const { return *m_agent->control_port(); }

  std::unique_ptr<agent::Agent> m_agent;
  std::thread m_thread;
};

}  // namespace agent_test
