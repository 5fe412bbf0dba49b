// Raw bytes on the agent stand-in's port to its reply: Beast's request parser with the session's
// limits, then the routes (JSON bodies, uploads through the multipart reader, preflights, the
// event socket's check) on a fresh demo state for every input. No reply header may carry a line
// break, whatever the request held.
#include "agent/http_session.hpp"
#include "agent/router.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;
namespace http = boost::beast::http;

namespace {

void require(bool condition, const char* why) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_agent_request: %s\n", why);
  std::abort();
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Uploads are stored; a memory-backed folder keeps that cheap where there is one. The folder goes
// when the process ends normally.
struct UploadFolder {
  fs::path path;
  UploadFolder() {
    std::string name = fs::is_directory("/dev/shm") ? "/dev/shm/fuzz-agent-XXXXXX" : "/tmp/fuzz-agent-XXXXXX";
    if (!::mkdtemp(name.data())) std::abort();
    path = name;
  }
  ~UploadFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& upload_dir() {
  static const UploadFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  http::request_parser<http::string_body> parser;
  parser.body_limit(agent::max_body_bytes);
  parser.header_limit(32 * 1024);
  boost::beast::error_code error;
  std::size_t used = 0;
  while (used < size && !parser.is_done() && !error) {
    const std::size_t taken = parser.put(boost::asio::buffer(data + used, size - used), error);
    if (error == http::error::need_more) break;
    if (taken == 0 && !error) break;
    used += taken;
  }
  // The peer closing the connection ends a body that runs to the end of the stream.
  if (!parser.is_done() && parser.got_some()) {
    error = {};
    parser.put_eof(error);
  }
  if (!parser.is_done()) return 0;

  boost::asio::io_context io;
  agent::AgentState state;
  agent::RouteOverrides overrides;
  agent::RequestLog log;
  agent::SocketHub hub;
  agent::Router router(io, state, overrides, log, hub, upload_dir());

  auto message = parser.release();
  const agent::Request request = agent::to_request(message);
  std::optional<agent::Reply> reply;
  if (boost::beast::websocket::is_upgrade(message)) {
    reply = router.check_socket(request).refusal;
    if (!reply) return 0;
  } else {
    reply = router.handle(request);
  }
  require(reply->status >= 100 && reply->status <= 999, "a reply status out of range");
  require(!has_line_break(reply->content_type), "a line break in the content type");
  for (const auto& [name, value] : reply->headers)
    require(!has_line_break(name) && !has_line_break(value), "a line break in a reply header");
  return 0;
}
