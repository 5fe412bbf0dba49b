// Small text helpers shared by the agent's routes: trimming, percent-decoding, times.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace agent {

std::string trim(std::string_view text);
// Decodes %XX escapes; nothing for a malformed escape. A '+' stays a '+': this is a path segment.
std::optional<std::string> percent_decode(std::string_view text);
std::string lower(std::string_view text);
// UTC time as an ISO 8601 text with milliseconds, e.g. 2024-05-01T12:00:00.000Z.
std::string iso_time(std::chrono::system_clock::time_point when);
long long epoch_ms(std::chrono::system_clock::time_point when);

}  // namespace agent
