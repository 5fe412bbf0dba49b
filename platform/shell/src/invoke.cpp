// The bridge's wording for an argument that cannot be decoded.
#include "casement/invoke.hpp"

namespace casement {

std::string argument_error(std::string_view command, std::string_view argument, std::string_view reason) {
  std::string text = "invalid argument `";
  text.append(argument).append("` of command ").append(command).append(": ").append(reason);
  return text;
}

}  // namespace casement
