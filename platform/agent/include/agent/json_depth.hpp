// JSON from clients and files, read within a depth limit: copying and dumping a value recurse
// once per level, so a body nested a few hundred thousand deep would otherwise end the agent.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace agent {

// The outermost array or object is level 1. The page's bodies nest a few levels; 512 leave room
// for any payload a user types and keep the deepest recursion within a few hundred KiB.
inline constexpr int max_json_depth = 512;

// The value, or why there is none: "is not valid JSON" or "nests deeper than 512 levels".
std::expected<nlohmann::json, std::string> parse_json(std::string_view text);

}  // namespace agent
