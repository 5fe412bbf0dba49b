// Checks shared by the tests of the fixture context and of the real embedded page.
#pragma once

#include <casement/asset_table.hpp>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  unsigned char text[45];
  EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(text), 44) + "'";
}

// The stream header's window field: a first bit of 1 and then 5 (17 + 5 = 22 bits).
inline bool declares_22_bit_window(const casement::AssetEntry& entry) {
  return !entry.brotli.empty() && (entry.brotli[0] & 0x0F) == 0x0B;
}
