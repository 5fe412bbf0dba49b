// Look-up of the embedded page files: key normalisation, Brotli decoding per request, CSP hashes.
#include <casement/asset_table.hpp>

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace casement {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The whole stream or nothing: a truncated, corrupt or over-long stream, or one whose length
// differs from the one recorded, must never reach the web view as a partial file.
std::optional<std::vector<std::uint8_t>> decompress(const AssetEntry& entry) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out(entry.size != 0 ? entry.size : std::max<std::size_t>(entry.brotli.size(), 64));
  std::size_t available_in = entry.brotli.size();
  const std::uint8_t* next_in = entry.brotli.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    std::uint8_t* next_out = out.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      if (entry.size != 0) return std::nullopt;  // longer than recorded: never grow without bound
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt;  // an error, or the stream ended before its last block
  }
  if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
  if (entry.size != 0 && written != entry.size) return std::nullopt;
  out.resize(written);
  return out;
}

}  // namespace

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const CspHash> global_hashes,
                       std::span<const PageHashes> page_hashes)
    : m_entries(entries), m_global_hashes(global_hashes), m_page_hashes(page_hashes) {}

std::string AssetTable::normalise_key(std::string_view key) {
  std::string out;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) {
      out += '/';
      out += key.substr(start, end - start);
    }
    start = end + 1;
  }
  return out.empty() ? std::string("/") : out;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const std::string wanted = normalise_key(key);
  for (const AssetEntry& entry : m_entries) {
    if (entry.key == wanted) return decompress(entry);
  }
  return std::nullopt;
}

std::vector<CspHash> AssetTable::csp_hashes(std::string_view page_key) const {
  std::vector<CspHash> hashes(m_global_hashes.begin(), m_global_hashes.end());
  const std::string wanted = normalise_key(page_key);
  for (const PageHashes& page : m_page_hashes) {
    if (page.page == wanted) hashes.insert(hashes.end(), page.hashes.begin(), page.hashes.end());
  }
  return hashes;
}

}  // namespace casement
