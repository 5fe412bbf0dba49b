// The URL opener's scope: the four default patterns, deny before allow, and named programs.
#include "url_scope.hpp"

#include <gtest/gtest.h>

namespace {

// Four allow entries, each an object with a "url" pattern, and an empty deny list.
casement::ScopeLists default_urls() {
  casement::ScopeLists scope;
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) scope.allow.push_back({{"url", url}});
  return scope;
}

TEST(UrlScope, OpensWebMailAndPhoneAddressesOnly) {
  // Matching is case sensitive, so the uppercase scheme fails; "https:/" lacks the second slash
  // the pattern needs; a leading space also fails.
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://lumenvale.example/control", true}, {"http://localhost:9002/", true}, {"mailto:ops@lumenvale.example", true},
      {"tel:+441234567", true},                     {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
      {"ftp://files.example/x", false},             {"HTTPS://upper.example", false}, {"https:/", false},
      {"", false},                                  {" https://lead.example", false},
  };
  const auto scope = default_urls();
  for (const auto& [url, allowed] : cases) {
    // std::nullopt means the request names no program to open the URL with.
    const auto result = casement::opener::check_url_scope(scope, url, std::nullopt);
    EXPECT_EQ(result.has_value(), allowed) << url;
    if (!result) {
      EXPECT_EQ(result.error().code, casement::ErrorCode::not_allowed);
      EXPECT_EQ(result.error().message, "Not allowed to open url " + url);
    }
  }
}

TEST(UrlScope, RefusesARequestThatNamesAProgram) {
  // Naming a program is refused even for a URL the scope allows, and the message appends " with "
  // and the program.
  const auto result = casement::opener::check_url_scope(default_urls(), "https://a.example/", "firefox");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Not allowed to open url https://a.example/ with firefox");
}

TEST(UrlScope, DenyEntriesWinOverAllowEntries) {
  auto scope = default_urls();
  scope.deny.push_back({{"url", "https://blocked.example/*"}});
  // A deny entry that is not an object does not stop the other entries from being applied.
  scope.deny.push_back("not an object");
  EXPECT_FALSE(casement::opener::check_url_scope(scope, "https://blocked.example/x", std::nullopt));
  EXPECT_TRUE(casement::opener::check_url_scope(scope, "https://open.example/x", std::nullopt));
  // An empty scope allows nothing.
  EXPECT_FALSE(casement::opener::check_url_scope({}, "https://open.example/x", std::nullopt));
}

}  // namespace
