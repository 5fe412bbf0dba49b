// Parsing with a depth limit: the parser's callback sees every container open with its depth.
#include "casement/json_depth.hpp"

namespace casement {

std::optional<nlohmann::json> parse_json(std::string_view text, int max_depth) {
  // nlohmann takes a NUL for the end of the text and would accept what follows it unread.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  using Event = nlohmann::json::parse_event_t;
  bool too_deep = false;
  // Refusing a container keeps it out of the result; the parser still reads past it (without
  // recursion), and the flag turns the whole text down.
  auto within_limit = [&](int depth, Event event, nlohmann::json&) {
    if ((event == Event::object_start || event == Event::array_start) && depth >= max_depth) too_deep = true;
    return !too_deep;
  };
  nlohmann::json value = nlohmann::json::parse(text, within_limit, /*allow_exceptions=*/false);
  if (too_deep || value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace casement
