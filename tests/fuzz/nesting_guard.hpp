// Temporary: the bridge and the agent stand-in copy page and client JSON recursively, so a value
// nested a few thousand levels deep overflows the stack (a known fault with its own mend under
// way). Until that mend lands, the bridge and agent targets skip such inputs so that they can
// look for anything else; this file goes with the mend.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

inline constexpr std::size_t temporary_depth_limit = 500;

// Brackets outside JSON strings, counted without parsing: enough to tell a deep input.
inline bool nested_too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > temporary_depth_limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace fuzz
