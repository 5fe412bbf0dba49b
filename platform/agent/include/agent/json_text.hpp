// JSON to text without throwing: names and payloads come from clients and may not be UTF-8.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace agent {

inline std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace agent
