// Reads a multipart/form-data body into its parts, as browsers and command-line clients send it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agent {

struct FormPart {
  std::string name;
  std::optional<std::string> filename;  // present for a file field, possibly empty
  std::string content_type;
  std::string data;
};

// The boundary parameter of a multipart Content-Type; nothing when the type is not
// multipart/form-data or carries no usable boundary.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// The parts of `body`, or a message that says what is wrong with it.
std::expected<std::vector<FormPart>, std::string> parse_multipart(std::string_view content_type,
                                                                  std::string_view body);

}  // namespace agent
