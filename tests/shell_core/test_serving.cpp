// The application scheme's answers: fallbacks to the page, media types, and the page's CSP.
#include "brotli_fixture.hpp"
#include "serving.hpp"

#include <gtest/gtest.h>

namespace {

// Three directives and no script-src, so any hash must land in a new script-src directive.
constexpr const char* POLICY =
    "default-src 'self'; connect-src http://localhost:9002 ws://localhost:9002 'self'; img-src 'self' data:";

TEST(ServeAsset, FallsBackThroughHtmlAndIndexToThePage) {
  AssetFixture fixture;
  fixture.add("/index.html", "page");
  fixture.add("/about.html", "about");
  fixture.add("/docs/index.html", "docs");
  fixture.add("/assets/app.js", "script");
  const auto table = fixture.table();
  const casement::SecurityPolicy policy;

  // An exact key wins; next "/about" tries "/about.html" and "/docs" tries "/docs/index.html"; any
  // other path, including a missing asset, gets "/index.html".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "/index.html"},         {"/", "/index.html"},          {"/devices", "/index.html"},
      {"/transfer", "/index.html"}, {"/index", "/index.html"},     {"index.html", "/index.html"},
      {"/about", "/about.html"},   {"/docs", "/docs/index.html"}, {"/assets/app.js", "/assets/app.js"},
      {"/assets/nope.js", "/index.html"},
  };
  for (const auto& [path, key] : cases) {
    // served->key names the entry that answered, not the path that was asked for.
    const auto served = casement::serve_asset(table, policy, path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->key, key) << path;
  }
}

TEST(ServeAsset, FailsOnlyWhenEvenThePageIsMissing) {
  AssetFixture fixture;
  fixture.add("/assets/app.js", "script");
  const auto table = fixture.table();
  // Without "/index.html" every fallback fails, while an exact hit still succeeds.
  EXPECT_FALSE(casement::serve_asset(table, {}, "/devices"));
  EXPECT_TRUE(casement::serve_asset(table, {}, "/assets/app.js"));
}

TEST(ServeAsset, SendsTheExtendedPolicyWithHtmlOnly) {
  AssetFixture fixture;
  fixture.add("/index.html", "page");
  fixture.add("/assets/app.js", "script");
  // The fixture's table gets one global script hash, which every page receives.
  const auto table = fixture.table({{casement::CspHashKind::script, "'sha256-abc'"}});
  casement::SecurityPolicy policy;
  policy.csp = POLICY;

  const auto page = casement::serve_asset(table, policy, "/");
  ASSERT_TRUE(page && page->csp);
  // The hash goes into a new script-src that starts with 'self', appended after the configured
  // directives.
  EXPECT_EQ(*page->csp, std::string(POLICY) + "; script-src 'self' 'sha256-abc'");
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_EQ(text(page->body), "page");

  const auto script = casement::serve_asset(table, policy, "/assets/app.js");
  // Responses that are not HTML carry no CSP at all.
  EXPECT_FALSE(script->csp);
  EXPECT_EQ(script->mime_type, "text/javascript");

  // With this flag set the page gets the configured policy unchanged, hashes left out.
  policy.dangerous_disable_asset_csp_modification = true;
  EXPECT_EQ(*casement::serve_asset(table, policy, "/")->csp, POLICY);
}

TEST(ComposeCsp, AddsHashesToExistingOrNewDirectives) {
  using casement::CspHashKind;
  struct Case {
    std::string policy;
    std::vector<casement::CspHash> hashes;
    std::string expected;
  };
  // An empty hash list returns the policy as it was; a duplicate hash is added once; script-src
  // comes before style-src whatever order the hashes arrive in; stray spaces and empty directives
  // are dropped; script-src-elem is not taken as script-src, so a new script-src is added.
  const std::vector<Case> cases{
      {POLICY, {}, POLICY},
      {"default-src 'self'", {{CspHashKind::script, "'h1'"}}, "default-src 'self'; script-src 'self' 'h1'"},
      {"default-src 'self'; script-src 'self' https://cdn.example", {{CspHashKind::script, "'h1'"}},
       "default-src 'self'; script-src 'self' https://cdn.example 'h1'"},
      {"default-src 'self'", {{CspHashKind::style, "'s1'"}, {CspHashKind::script, "'h1'"}, {CspHashKind::script, "'h1'"}},
       "default-src 'self'; script-src 'self' 'h1'; style-src 'self' 's1'"},
      {" default-src 'self' ;; ", {{CspHashKind::script, "'h1'"}}, "default-src 'self'; script-src 'self' 'h1'"},
      {"default-src 'self'; script-src-elem 'none'", {{CspHashKind::script, "'h1'"}},
       "default-src 'self'; script-src-elem 'none'; script-src 'self' 'h1'"},
  };
  for (const Case& c : cases) EXPECT_EQ(casement::compose_csp(c.policy, c.hashes), c.expected) << c.policy;
}

TEST(MimeTypeFor, NamesTheTypesOfThePagesFiles) {
  // Extensions match regardless of case ("a.CSS"); a file without an extension, or with a dot only
  // in a directory name, gets application/octet-stream.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/index.html", "text/html"},      {"/assets/index-X.js", "text/javascript"}, {"/assets/a.CSS", "text/css"},
      {"/casement.svg", "image/svg+xml"}, {"/icon.png", "image/png"},               {"/data.json", "application/json"},
      {"/font.woff2", "font/woff2"},      {"/README", "application/octet-stream"},  {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(casement::mime_type_for(key), type) << key;
}

}  // namespace
