// Reading JSON that comes from outside (the page's bridge messages, an update service's
// manifest) so that no recursive operation ever meets a value nested deeper than it survives.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace casement {

// The deepest nesting accepted, the outermost array or object being level 1. nlohmann's parser
// and destructor are iterative, but copying, comparing and dumping recurse once per level (about
// 150, 50 and 110 bytes of stack a level when optimised, up to 1 KB a level unoptimised).
// Messages of this program nest three deep; 512 levels leave ample room for any caller and keep
// the deepest recursion within 512 KiB, a sixteenth of the 8 MiB the main thread and the
// workers run on.
inline constexpr int max_json_depth = 512;

// One JSON value, or nothing when the text is not JSON or nests deeper than `max_depth`. A value
// past the limit is never built: the parser stops descending into it.
std::optional<nlohmann::json> parse_json(std::string_view text, int max_depth = max_json_depth);

}  // namespace casement
