// The host's three commands: the agent's port, a liveness probe of the agent, and opening an
// address in the default browser.
#include "desktop_lib/commands.hpp"

#include "desktop_lib/agent_discovery.hpp"

#include <casement/http.hpp>
#include <casement/runtime.hpp>
#include <casement_opener/system_opener.hpp>

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace desktop_lib {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The reply's body is never wanted: refusing its first byte ends the transfer right after the
// head, which libcurl reports as a write error.
size_t refuse_body(char*, size_t, size_t, void*) { return 0; }

bool is_alive(CURLcode result, CURL* easy) {
  if (result != CURLE_OK && result != CURLE_WRITE_ERROR) return false;
  long status = 0;
  if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) return false;
  return static_cast<std::uint16_t>(status - 200) < 100;
}

// Every call probes afresh, over a connection of its own: an agent that accepted an earlier
// probe and never answered it says nothing about the agent listening now. What bounds the sockets
// is this cap, which the I/O thread keeps (casement/http.hpp): at most eight probe connections
// are open in the whole host; a probe that finds them all taken waits, newest first, for the
// first to end or to have gone half a second without a reply head, which then answers false;
// past 64 waiting, the one that has waited longest answers false. A healthy agent answers within
// milliseconds, so a probe made while one listens answers within a second whatever earlier probes
// still wait, and only a caller with more than 72 probes out at once sees one end early. With
// nobody waiting, a probe waits for its reply for as long as its connection stays open. The
// update check's transfer is under no cap.
constexpr casement::http::ConnectionCap probe_connections{.open = 8, .waiting = 64, .patience = std::chrono::milliseconds(500)};

// One GET of the agent's status on the I/O thread, so that an agent that accepts and never
// answers holds no worker; `on_done` gets the answer there, false on any error.
void probe_agent(std::uint16_t port, std::function<void(bool alive)> on_done) {
  casement::http::Easy easy = casement::http::make_easy();
  if (!easy) return on_done(false);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/status";
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());  // libcurl keeps a copy
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // libcurl has no "never" for connecting (0 means its 300 s default); the longest it accepts
  // is about 24 days, which is no time-out for a desktop session.
  if (curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX)) != CURLE_OK)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(INT_MAX / 1000));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, refuse_body);
  casement::http::perform(std::move(easy), probe_connections,
                          [on_done = std::move(on_done)](CURLcode result, CURL* done) { on_done(is_alive(result, done)); });
}

// The window's thread only asks: the discovery file is read on a thread of its own, which a
// home on a mount that stops answering may hold for good.
void start_get_agent_port(casement::Invoke& invoke) {
  invoke.grants.clear();
  read_agent_port_async([reply = invoke.reply](std::uint16_t port) { reply.resolve(port); });
}

void start_agent_is_running(casement::Invoke& invoke) {
  invoke.grants.clear();
  read_agent_port_async([reply = invoke.reply](std::uint16_t port) {
    try {
      probe_agent(port, [reply](bool alive) { reply.resolve(alive); });
    } catch (...) {
      reply.resolve(false);
    }
  });
}

// The url argument, or the bridge's argument error explaining why there is none.
std::expected<std::string, std::string> decode_url(const casement::InvokePayload& payload) {
  constexpr std::string_view command = "open_browser";
  constexpr std::string_view argument = "url";
  auto* json = std::get_if<nlohmann::json>(&payload);
  if (!json) return std::unexpected(casement::argument_error(command, argument, "expected JSON arguments, got raw bytes"));
  auto member = json->is_object() ? json->find(argument) : json->end();
  if (!json->is_object() || member == json->end())
    return std::unexpected(casement::argument_error(command, argument, "missing required key `url`"));
  try {
    return member->get<std::string>();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(casement::argument_error(command, argument, error.what()));
  }
}

// Only web addresses reach the launcher: an absolute http or https URL with a host, in any letter
// case, free of control characters (libcurl's URL parser refuses them). Anything else would
// start whatever handler the desktop has for it (a file, a script's data: or javascript: URL, a
// .desktop file), and a text starting with "-" would be read by xdg-open as an option. Spaces
// and quotes stay allowed: the text reaches the handler as one argument, never a shell.
bool is_web_address(const std::string& text) {
  const auto has_prefix = [&](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
  };
  if (!has_prefix("http://") && !has_prefix("https://")) return false;
  if (text.find('\0') != std::string::npos) return false;
  casement::http::init_libcurl();
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) return false;
  char* host = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const bool named = host && *host;
  curl_free(host);
  return named;
}

// The task only checks the address and starts the launcher; the shell's child watch waits for
// it, so any number of launchers may run at once and none holds a worker.
void start_open_browser(casement::Invoke& invoke) {
  auto call = std::make_shared<casement::Invoke>(std::move(invoke));
  casement::spawn([call] {
    try {
      auto url = decode_url(call->payload);
      if (!url) {
        call->reply.reject(url.error());
        return;
      }
      if (!is_web_address(*url)) {
        call->reply.reject("Not a web address: " + *url + " (open_browser opens absolute http and https URLs only)");
        return;
      }
      casement_opener::open_url(*url, [reply = call->reply](casement::Result<void> opened) {
        if (opened)
          reply.resolve(nullptr);
        else
          reply.reject(opened.error().message);
      });
    } catch (const std::exception& error) {
      call->reply.reject(std::string(error.what()));
    } catch (...) {
      call->reply.reject("open_browser failed");
    }
  });
}

}  // namespace

bool dispatch_command(casement::Invoke& invoke) {
  const std::string& name = invoke.command;
  switch (name.size()) {
    case 14:
      if (name != "get_agent_port") return false;
      start_get_agent_port(invoke);
      return true;
    case 16:
      if (name != "agent_is_running") return false;
      start_agent_is_running(invoke);
      return true;
    case 12:
      if (name != "open_browser") return false;
      start_open_browser(invoke);
      return true;
    default:
      return false;
  }
}

}  // namespace desktop_lib
