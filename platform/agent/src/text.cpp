// Small text helpers shared by the agent's routes, and the reply constructors.
#include "agent/text.hpp"

#include <cctype>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "agent/exchange.hpp"
#include "agent/json_text.hpp"

namespace agent {

Reply json_reply(unsigned status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply text_reply(unsigned status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.content_type = "text/plain; charset=utf-8";
  reply.body = std::move(body);
  return reply;
}

Reply error_reply(unsigned status, const std::string& message) {
  // The body is an object with the single member "error", for example {"error":"missing"}.
  return json_reply(status, json_text(nlohmann::json{{"error", message}}));
}

std::string trim(std::string_view text) {
  // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative values.
  const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Decodes each "%XY" hex pair into one byte; "%41" gives 'A' (4*16+1). A '+' is left as it is.
std::optional<std::string> percent_decode(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' without two characters after it, as at the end of "ab%4", fails the whole text.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    // Either digit outside 0-9, a-f or A-F, as in "%G1", fails the whole text.
    if (high < 0 || low < 0) return std::nullopt;
    // Any byte may result, including NUL, so callers get raw bytes.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

long long epoch_ms(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

std::string iso_time(std::chrono::system_clock::time_point when) {
  const long long ms = epoch_ms(when);
  // Whole seconds go to gmtime_r, and the milliseconds are printed separately below.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  // UTC, so the output ends in 'Z': 1500 ms after the epoch gives "1970-01-01T00:00:01.500Z".
  gmtime_r(&seconds, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace agent
