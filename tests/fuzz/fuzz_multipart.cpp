// The agent stand-in's multipart reader alone: the input's first line is the Content-Type, the
// rest the body. Every part it reads lies inside the body.
#include "agent/multipart.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view content_type = input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  if (auto boundary = agent::multipart_boundary(content_type)) {
    if (boundary->empty() || boundary->size() > 200) std::abort();
  }
  auto parts = agent::parse_multipart(content_type, body);
  if (!parts) return 0;
  for (const auto& part : *parts) {
    if (body.find(part.data) == std::string_view::npos) std::abort();
  }
  return 0;
}
