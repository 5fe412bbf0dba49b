// A small asset table built in the test itself, so look-up and serving can be tried on any files.
#pragma once

#include <casement/asset_table.hpp>

#include <brotli/encode.h>

#include <deque>
#include <string>
#include <vector>

class AssetFixture {
 public:
  void add(std::string key, std::string_view content) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                          &size, out.data());
    out.resize(size);
    m_keys.push_back(std::move(key));
    m_streams.push_back(std::move(out));
    m_sizes.push_back(content.size());
  }

  // Call before table(): the table's entries are taken from the streams as they are then.
  std::vector<std::uint8_t>& stream(std::size_t index) { return m_streams[index]; }

  casement::AssetTable table(std::vector<casement::CspHash> global = {}) {
    m_global = std::move(global);
    m_entries.clear();
    for (std::size_t i = 0; i < m_keys.size(); ++i) m_entries.push_back({m_keys[i], m_streams[i], m_sizes[i]});
    return casement::AssetTable(m_entries, m_global, {});
  }

 private:
  std::deque<std::string> m_keys;
  std::deque<std::vector<std::uint8_t>> m_streams;
  std::vector<std::size_t> m_sizes;
  std::vector<casement::AssetEntry> m_entries;
  std::vector<casement::CspHash> m_global;
};

inline std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
