// Reading JSON that comes from outside (a page's bridge messages, a client's request bodies, an
// update service's manifest) so that no recursive operation ever meets a value nested deeper
// than it survives, in time linear in the text whatever its shape.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <limits>
#include <string_view>

namespace json_guard {

// The deepest nesting accepted, the outermost array or object being level 1. nlohmann's parser
// and destructor are iterative, but copying, comparing and dumping recurse once per level (about
// 150, 50 and 110 bytes of stack a level when optimised, up to 1 KB a level unoptimised).
// Messages of this system nest a few levels; 512 leave room for any payload a user types and
// keep the deepest recursion within 512 KiB, a sixteenth of the 8 MiB the threads run on.
inline constexpr int max_depth = 512;

// No bound on the values of one text but its length.
inline constexpr std::size_t any_number_of_values = std::numeric_limits<std::size_t>::max();

enum class Refusal {
  not_json,  // a syntax error, trailing text, or a NUL anywhere
  too_deep,  // nested past max_depth
  too_many,  // more values than the caller's bound
};

// "is not valid JSON", "nests deeper than 512 levels" or "holds too many values", to follow the
// name of what was read.
std::string_view describe(Refusal refusal);

// One JSON value, or why there is none. A container past the depth limit, or a value past
// `max_values` (every value counts, each member's and element's and the whole text's), is never
// built: the parse stops there. Built, every value takes tens of bytes, however few its text
// takes: "[{},{},…]" names a million in 3 MiB.
std::expected<nlohmann::json, Refusal> parse(std::string_view text, std::size_t max_values = any_number_of_values);

}  // namespace json_guard
