// Semantic versions: what parses, and the ordering the updater decides with.
#include <casement/semver.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using casement::SemVer;

TEST(SemVer, ParsesOnlyTheStrictForm) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Leading zeros are refused in numeric parts and numeric pre-release identifiers ("1.0.0-01")
  // but allowed in build metadata ("b.007") and alphanumeric identifiers ("0a");
  // 18446744073709551615 (2^64-1) parses while one more overflows and is refused.
  const Case cases[] = {
      {"1.0.0", true},          {"0.0.0", true},         {"1.2.3-alpha.1", true},  {"1.2.3+build.5", true},
      {"1.2.3-rc-1+b.007", true}, {"1.0.0-0a", true},    {"18446744073709551615.0.0", true},
      {"", false},              {"1", false},            {"1.0", false},           {"1.0.0.0", false},
      {"01.0.0", false},        {"1.00.0", false},       {"v1.0.0", false},        {" 1.0.0", false},
      {"1.0.0 ", false},        {"1.0.0-", false},       {"1.0.0+", false},        {"1.0.0-01", false},
      {"1.0.0-a..b", false},    {"1.0.0-a_b", false},    {"-1.0.0", false},        {"1.0.0-é", false},
      {"18446744073709551616.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SemVer::parse(c.text).has_value(), c.valid) << c.text;
  auto version = SemVer::parse("1.2.3-rc.1+b.7");
  ASSERT_TRUE(version);
  // A parsed version prints back exactly as written, build metadata included.
  EXPECT_EQ(version->to_string(), "1.2.3-rc.1+b.7");
}

// The same table is checked against npm's semver package by semver_order.mjs.
TEST(SemVer, OrdersTheSharedTableStrictlyAscending) {
  // SEMVER_ORDER_FILE holds a JSON array of version strings in ascending order.
  std::ifstream in(SEMVER_ORDER_FILE);
  auto texts = nlohmann::json::parse(in).get<std::vector<std::string>>();
  ASSERT_GT(texts.size(), 10u);
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = 0; j < texts.size(); ++j) {
      auto a = SemVer::parse(texts[i]), b = SemVer::parse(texts[j]);
      ASSERT_TRUE(a && b) << texts[i] << " " << texts[j];
      // Every ordered pair is compared, so each version must equal only itself and sort by its
      // position in the file.
      EXPECT_EQ(*a <=> *b, i <=> j) << texts[i] << " vs " << texts[j];
    }
}

TEST(SemVer, BuildMetadataBreaksTiesAfterEverythingElse) {
  auto v = [](const char* text) { return *SemVer::parse(text); };
  // Build metadata orders only after everything else: numeric identifiers compare as numbers (2
  // before 10), numbers before letters (9 before a), and a pre-release stays below its release
  // whatever its build part.
  EXPECT_LT(v("1.0.0"), v("1.0.0+1"));
  EXPECT_LT(v("1.0.0+1"), v("1.0.0+2"));
  EXPECT_LT(v("1.0.0+2"), v("1.0.0+10"));
  EXPECT_LT(v("1.0.0+9"), v("1.0.0+a"));
  EXPECT_LT(v("1.0.0-rc.1+zzz"), v("1.0.0"));
  EXPECT_LT(v("1.0.0+zzz"), v("1.0.1"));
  EXPECT_EQ(v("1.0.0+b.1"), v("1.0.0+b.1"));
  EXPECT_LT(v("18446744073709551614.0.0"), v("18446744073709551615.0.0"));
}
