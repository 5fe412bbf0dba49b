// Asset look-up: key normalisation, fresh decoding, damaged streams reported as missing.
#include "brotli_fixture.hpp"

#include <gtest/gtest.h>

namespace {

// Each case shows one rule: a missing leading slash is added, runs of slashes collapse to one, a
// trailing slash is dropped, and both the empty key and "/" become "/".
TEST(AssetTable, NormalisesKeysToOneLeadingSlashAndSingleSeparators) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"index.html", "/index.html"},    {"/index.html", "/index.html"},          {"//assets//app.js", "/assets/app.js"},
      {"assets/app.js/", "/assets/app.js"}, {"", "/"},                          {"/", "/"},
  };
  // The input key is streamed after the check so a failure names the case that broke.
  for (const auto& [key, normalised] : cases) EXPECT_EQ(casement::AssetTable::normalise_key(key), normalised) << key;
}

TEST(AssetTable, FindsEntriesByExactNormalisedKeyAndDecodesEachTime) {
  AssetFixture fixture;
  fixture.add("/index.html", "<html></html>");
  fixture.add("/assets/app.js", std::string(100000, 'x'));  // grows past its compressed length
  fixture.add("/empty.txt", "");
  const auto table = fixture.table();

  // The empty file is found even though it decodes to nothing, so a present entry and a non-empty
  // body are separate questions.
  ASSERT_TRUE(table.get("/empty.txt"));
  EXPECT_TRUE(table.get("/empty.txt")->empty());
  // The key has no leading slash, so get normalises the key before it looks it up.
  EXPECT_EQ(text(*table.get("index.html")), "<html></html>");
  EXPECT_EQ(table.get("/assets/app.js")->size(), 100000u);
  // Normalisation does not fold case, so "/Index.html" finds nothing.
  EXPECT_FALSE(table.get("/Index.html"));
  EXPECT_FALSE(table.get("/missing.css"));
  ASSERT_EQ(table.entries().size(), 3u);
  // entries() keeps the order in which the fixture added the files.
  EXPECT_EQ(table.entries()[0].key, "/index.html");

  // get decodes afresh on each call, so clearing one result leaves the body returned by the next
  // call intact.
  auto first = table.get("/index.html");
  first->clear();
  EXPECT_EQ(text(*table.get("/index.html")), "<html></html>");
}

TEST(AssetTable, TreatsADamagedStreamAsNotFoundAndLeavesTheOthersAlone) {
  AssetFixture fixture;
  fixture.add("/truncated.js", "console.log('a fairly long line of script text')");
  fixture.add("/flipped.js", "console.log('another fairly long line of script text')");
  fixture.add("/trailing.js", "ok");
  fixture.add("/fine.js", "fine");
  fixture.add("/longer.js", "recorded as shorter than it is");
  // Stream 0 is cut to half its length, stream 1 has every byte XORed, and stream 2 gets one byte
  // appended after a complete stream; each then reads as missing.
  fixture.stream(0).resize(fixture.stream(0).size() / 2);
  for (auto& byte : fixture.stream(1)) byte ^= 0x5A;
  fixture.stream(2).push_back(0);
  auto table = fixture.table();
  // The fixture always records true sizes, so this entry is built by hand with a recorded size of
  // 5, shorter than its decoded text, in a one-entry table with no hashes.
  const casement::AssetEntry longer{"/longer.js", table.entries()[4].brotli, 5};
  EXPECT_FALSE(casement::AssetTable({&longer, 1}, {}, {}).get("/longer.js"));

  EXPECT_FALSE(table.get("/truncated.js"));
  EXPECT_FALSE(table.get("/flipped.js"));
  EXPECT_FALSE(table.get("/trailing.js"));
  // The undamaged stream still decodes after its neighbours have failed.
  EXPECT_EQ(text(*table.get("/fine.js")), "fine");
}

TEST(AssetTable, GivesEveryPageTheGlobalHashesFollowedByItsOwn) {
  const casement::CspHash global[] = {{casement::CspHashKind::script, "'sha256-g'"}};
  const casement::CspHash own[] = {{casement::CspHashKind::style, "'sha256-s'"}};
  const casement::PageHashes pages[] = {{"/index.html", {}}, {"/probe.html", own}};
  const casement::AssetTable table({}, global, pages);

  // A page listed with no hashes of its own, and a path not listed at all, both get only the
  // single global hash.
  EXPECT_EQ(table.csp_hashes("/index.html").size(), 1u);
  EXPECT_EQ(table.csp_hashes("/other").size(), 1u);
  // The key has no leading slash and still finds "/probe.html"; global hashes come first, then the
  // page's own.
  const auto probe = table.csp_hashes("probe.html");
  ASSERT_EQ(probe.size(), 2u);
  EXPECT_EQ(probe[0].source, "'sha256-g'");
  EXPECT_EQ(probe[1].source, "'sha256-s'");
}

}  // namespace
