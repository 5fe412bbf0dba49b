// The URL opener's scope check against the "url" patterns of its global scope.
#include "url_scope.hpp"

#include <algorithm>
#include <string>

namespace casement::opener {

namespace {

// An entry counts only if it is an object with a string "url" member. Any other shape never
// matches, so it neither allows nor denies.
bool entry_matches(const nlohmann::json& entry, std::string_view url) {
  if (!entry.is_object()) return false;
  const auto pattern = entry.find("url");
  if (pattern == entry.end() || !pattern->is_string()) return false;
  return WildcardPattern(pattern->get<std::string>()).matches(url);
}

}  // namespace

casement::Result<void> check_url_scope(const casement::ScopeLists& scope, std::string_view url,
                                       std::optional<std::string_view> program) {
  const auto matches = [url](const nlohmann::json& entry) { return entry_matches(entry, url); };
  // Denial wins: a URL matched by both a deny and an allow entry is refused.
  const bool denied = std::any_of(scope.deny.begin(), scope.deny.end(), matches);
  // Naming a program makes allowed false whatever the lists hold, so such a request always reaches
  // the refusal below.
  const bool allowed = !program && std::any_of(scope.allow.begin(), scope.allow.end(), matches);
  if (!denied && allowed) return {};

  // The refusal names the URL, followed by the program when one was given.
  std::string message = "Not allowed to open url " + std::string(url);
  if (program) message += " with " + std::string(*program);
  return casement::fail(casement::ErrorCode::not_allowed, std::move(message));
}

}  // namespace casement::opener
