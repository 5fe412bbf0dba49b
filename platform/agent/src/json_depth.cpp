// Parsing with a depth limit: the parser's callback sees every container open with its depth,
// and a refused container is never built.
#include "agent/json_depth.hpp"

namespace agent {

std::expected<nlohmann::json, std::string> parse_json(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  bool too_deep = false;
  auto within_limit = [&](int depth, Event event, nlohmann::json&) {
    if ((event == Event::object_start || event == Event::array_start) && depth >= max_json_depth) too_deep = true;
    return !too_deep;
  };
  nlohmann::json value = nlohmann::json::parse(text, within_limit, /*allow_exceptions=*/false);
  if (too_deep) return std::unexpected("nests deeper than " + std::to_string(max_json_depth) + " levels");
  if (value.is_discarded()) return std::unexpected(std::string("is not valid JSON"));
  return value;
}

}  // namespace agent
