// The page's files, Brotli-compressed in read-only data, with the CSP hashes every page receives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace casement {

struct AssetEntry {
  std::string_view key;                 // "/"-separated path with a leading "/"
  std::span<const std::uint8_t> brotli;  // one complete Brotli stream
  std::size_t size = 0;                  // decompressed length recorded when the table was made; 0: unknown
};

enum class CspHashKind { script, style };

struct CspHash {
  CspHashKind kind;
  std::string_view source;  // a CSP source expression, e.g. 'sha256-…'
};

struct PageHashes {
  std::string_view page;  // key of the page
  std::span<const CspHash> hashes;
};

class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, std::span<const CspHash> global_hashes,
             std::span<const PageHashes> page_hashes);

  // The decompressed file under the key (normalised: components joined with "/", one leading
  // "/"), decompressed afresh on every call; nothing when the key is unknown or the stream is bad.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every (key, compressed bytes) entry in stored order.
  std::span<const AssetEntry> entries() const { return m_entries; }

  // The global hashes followed by the page's own list.
  std::vector<CspHash> csp_hashes(std::string_view page_key) const;

  static std::string normalise_key(std::string_view key);

 private:
  std::span<const AssetEntry> m_entries;
  std::span<const CspHash> m_global_hashes;
  std::span<const PageHashes> m_page_hashes;
};

}  // namespace casement
