// The command check on hand-made tables: wildcards, origin kinds, web views before windows, deny first.
#include <casement/permissions.hpp>

#include <gtest/gtest.h>

namespace {

using casement::CallOrigin;
using casement::CommandGrant;
using casement::OriginKind;
using casement::WildcardPattern;

// A star matches any run of characters, including none and slashes; everything else must match
// exactly and case counts; the pattern must cover the whole text.
TEST(WildcardPattern, StarMatchesAnyRunIncludingSlashesAndCaseCounts) {
  struct Case {
    std::string pattern, text;
    bool matches;
  };
  // "ab*ba" fails on "aba" because prefix and suffix would have to share the middle "b"; "**"
  // behaves like one star; "[1]" is matched literally rather than as a character class.
  const std::vector<Case> cases{
      {"main", "main", true},          {"main", "Main", false},         {"main", "main2", false},
      {"main", "", false},             {"*", "", true},                 {"*", "any/thing", true},
      {"https://*", "https://a.example/x/y", true}, {"https://*", "http://a.example", false},
      {"*.example", "a.b.example", true}, {"a*b*c", "abc", true},       {"a*b*c", "aXbYc", true},
      {"a*b*c", "acb", false},         {"ab*ba", "aba", false},         {"**", "x", true},
      {"mailto:*", "MAILTO:x", false}, {"win-*-[1]", "win-a/b-[1]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardPattern(c.pattern).matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

// Builds one grant for the given origin kind, adding each window and web view label to the grant's
// lists; a remote URL pattern is set only when one is passed.
CommandGrant grant(OriginKind kind, std::vector<std::string> windows, std::vector<std::string> webviews = {},
                   std::optional<std::string> remote = std::nullopt) {
  CommandGrant g;
  g.origin.kind = kind;
  if (remote) g.origin.remote_urls.emplace(*remote);
  for (auto& w : windows) g.windows.emplace_back(w);
  for (auto& w : webviews) g.webviews.emplace_back(w);
  return g;
}

// Title and close are granted to local calls from window "main", but close is also denied; zoom is
// granted only through the web view pattern "preview-*"; ping is granted to remote origins under
// the URL pattern in any window.
casement::PermissionTables tables() {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  allowed["plugin:window|title"] = {grant(OriginKind::local, {"main"})};
  allowed["plugin:window|close"] = {grant(OriginKind::local, {"main"})};
  allowed["plugin:viewer|zoom"] = {grant(OriginKind::local, {}, {"preview-*"})};
  allowed["plugin:remote|ping"] = {grant(OriginKind::remote, {"*"}, {}, "https://*.lumenvale.example/*")};
  std::map<std::string, std::vector<CommandGrant>> denied;
  denied["plugin:window|close"] = {grant(OriginKind::local, {"main"})};
  std::map<std::string, casement::ScopeLists> global;
  // The global "opener" scope allows one URL pattern and denies none.
  global["opener"] = casement::ScopeLists{{nlohmann::json{{"url", "https://*"}}}, {}};
  return casement::PermissionTables({}, std::move(allowed), std::move(denied), {}, std::move(global), false);
}

TEST(PermissionTables, CheckGrantsByOriginKindThenWebViewOrWindowLabel) {
  struct Case {
    std::string key;
    CallOrigin origin;
    bool allowed;
  };
  // The fields are origin kind, URL, window label and web view label, in that order.
  const CallOrigin local_main{OriginKind::local, "casement://localhost/", "main", "main"};
  // Zoom from local_main fails because web view "main" misses "preview-*" and the grant names no
  // windows; remote ping from a local origin fails on kind before any label is tried; the response
  // channel and "get_agent_port" pass for a remote origin though no table lists them.
  const std::vector<Case> cases{
      {"plugin:window|title", local_main, true},
      {"plugin:window|title", {OriginKind::local, "casement://localhost/", "other", "main"}, false},
      {"plugin:window|title", {OriginKind::remote, "https://a.lumenvale.example/", "main", "main"}, false},
      {"plugin:window|close", local_main, false},  // denied before allowed
      {"plugin:viewer|zoom", {OriginKind::local, "casement://localhost/", "main", "preview-1"}, true},
      {"plugin:viewer|zoom", local_main, false},
      {"plugin:remote|ping", {OriginKind::remote, "https://a.lumenvale.example/x", "w", "w"}, true},
      {"plugin:remote|ping", {OriginKind::remote, "https://evil.example/", "w", "w"}, false},
      {"plugin:remote|ping", {OriginKind::local, "casement://localhost/", "w", "w"}, false},
      {"plugin:window|unknown", local_main, false},
      {"plugin:", local_main, false},
      {std::string(casement::RESPONSE_CHANNEL_COMMAND), {OriginKind::remote, "https://x/", "w", "w"}, true},
      {"get_agent_port", {OriginKind::remote, "https://x/", "w", "w"}, true},
  };
  const auto t = tables();
  for (const Case& c : cases) {
    const auto result = t.check(c.key, c.origin);
    EXPECT_EQ(result.has_value(), c.allowed) << c.key << " from " << c.origin.window_label;
    if (!result) {
      // Every refusal, whether denied, unmatched or unknown, carries this one message form.
      EXPECT_EQ(result.error().message, "Command " + c.key + " not allowed by ACL");
    }
  }
  // On success check returns the grants that matched, here the single title grant.
  const auto matched = t.check("plugin:window|title", local_main);
  ASSERT_TRUE(matched);
  EXPECT_EQ(matched->size(), 1u);
}

TEST(PermissionTables, FindGlobalAndCommandScopesByKey) {
  const auto t = tables();
  ASSERT_NE(t.global_scope("opener"), nullptr);
  EXPECT_EQ(t.global_scope("opener")->allow.size(), 1u);
  EXPECT_EQ(t.global_scope("dialog"), nullptr);
  // Command scopes are looked up by number, and 7 has none.
  EXPECT_EQ(t.command_scope(7), nullptr);
  // Default-constructed tables refuse every command.
  const casement::PermissionTables empty;
  EXPECT_FALSE(empty.check("plugin:window|title", {}));
}

}  // namespace
