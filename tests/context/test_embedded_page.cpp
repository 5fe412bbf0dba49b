// The real page as the program embeds it: every stream whole and of its recorded size, the
// script hash true to its bundle, and the totals reported for the record.
#include "context_checks.hpp"

#include <desktop_lib/app_context.hpp>

#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(EmbeddedPage, EveryStreamDecompressesToItsRecordedSize) {
  const casement::AssetTable assets = desktop_lib::embedded_assets();
  std::size_t compressed = 0, decompressed = 0;
  std::vector<std::string> script_hashes;
  for (const auto& entry : assets.entries()) {
    EXPECT_TRUE(declares_22_bit_window(entry)) << entry.key;
    const auto bytes = assets.get(entry.key);
    ASSERT_TRUE(bytes) << entry.key;
    EXPECT_EQ(bytes->size(), entry.size) << entry.key;
    if (entry.key.ends_with(".js")) script_hashes.push_back(sha256_source(*bytes));
    compressed += entry.brotli.size();
    decompressed += entry.size;
    std::cout << entry.key << ": " << entry.brotli.size() << " of " << entry.size << " bytes\n";
  }
  std::cout << "total: " << compressed << " of " << decompressed << " bytes\n";
  ASSERT_TRUE(assets.get("/index.html"));

  const auto hashes = assets.csp_hashes("/index.html");
  ASSERT_EQ(hashes.size(), script_hashes.size());
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    EXPECT_EQ(hashes[i].kind, casement::CspHashKind::script);
    EXPECT_EQ(hashes[i].source, script_hashes[i]);
    EXPECT_EQ(hashes[i].source.size(), 53u);
  }
}

}  // namespace
