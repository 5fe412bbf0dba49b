// Reads the page's release folder: every file Brotli-compressed, and the CSP hashes of its scripts.
#include "inputs.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace gen_context {

namespace fs = std::filesystem;

namespace {

// 11 is the top of Brotli's 0 to 11 quality range, which gives the smallest output at the highest
// encoding cost. A window of 22 bits lets back-references reach about 4 MiB (1 << 22) into earlier
// data.
constexpr int BROTLI_QUALITY = 11;
constexpr int BROTLI_WINDOW_BITS = 22;

// Reads the whole file into memory. Both a failed open and a stream that goes bad while reading
// give the same message, "<path>: cannot be read", because the field is empty.
std::vector<std::uint8_t> read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(file, "", "cannot be read");
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw InputError(file, "", "cannot be read");
  return bytes;
}

// size goes in holding the buffer's capacity and comes back holding the encoded length, so the
// final resize trims the unused tail. BrotliEncoderMaxCompressedSize returns 0 when it cannot
// compute a bound, so the buffer then falls back to the input size plus 1024 bytes. If the encoder
// fails, the error names the file.
std::vector<std::uint8_t> compress(const fs::path& file, const std::vector<std::uint8_t>& input) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  std::vector<std::uint8_t> out(size == 0 ? input.size() + 1024 : size);
  size = out.size();
  if (!BrotliEncoderCompress(BROTLI_QUALITY, BROTLI_WINDOW_BITS, BROTLI_MODE_GENERIC, input.size(), input.data(),
                             &size, out.data())) {
    throw InputError(file, "", "could not be compressed");
  }
  out.resize(size);
  return out;
}

// Builds a CSP source expression from the SHA-256 of the exact bytes given. The 32-byte digest
// base64-encodes to 4 * ((32 + 2) / 3) = 44 characters, plus the terminating NUL that
// EVP_EncodeBlock writes. The returned length excludes that NUL, so the result reads 'sha256-'
// followed by 44 characters and a closing quote.
std::string sha256_source(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)) + "'";
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127. The output has the
// same length as the input, so an offset found in the lowered copy also points at the same place
// in the original.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Matches "src" only as a whole attribute name: it must follow whitespace and be followed, after
// optional spaces, by '='. So <script src = "a.js"> counts, while data-src= (preceded by '-') and
// srcset= (followed by 's') do not.
bool has_src_attribute(std::string_view open_tag) {
  const std::string tag = lower(open_tag);
  for (std::size_t at = tag.find("src"); at != std::string::npos; at = tag.find("src", at + 1)) {
    const bool starts_word = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    std::size_t after = at + 3;
    while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) ++after;
    if (starts_word && after < tag.size() && tag[after] == '=') return true;
  }
  return false;
}

// Inline <script> (without src) and <style> bodies of a page: each needs its own hash in the
// policy, since the policy allows no inline code otherwise.
std::vector<InlineHash> inline_hashes(std::string_view html) {
  // The search runs on a lowered copy so <SCRIPT> and <Style> are found. The slices are then taken
  // from the original html, so each hash covers the bytes exactly as written.
  const std::string lowered = lower(html);
  std::vector<InlineHash> hashes;
  const auto scan = [&](std::string_view name, casement::CspHashKind kind) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name);
    for (std::size_t at = lowered.find(open); at != std::string::npos; at = lowered.find(open, at + 1)) {
      const std::size_t after_name = at + open.size();
      if (after_name >= lowered.size()) break;
      const char next = lowered[after_name];
      // The character after the name must be '>' or whitespace, so a tag such as <scripts> or
      // <style-x> is not taken for a match.
      if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;
      const std::size_t tag_end = lowered.find('>', after_name);
      // An unterminated open tag or a missing closing tag stops the scan, so no later element of
      // that name is hashed.
      if (tag_end == std::string::npos) break;
      const std::size_t body_end = lowered.find(close, tag_end + 1);
      if (body_end == std::string::npos) break;
      // open_tag runs from '<' up to but not including '>'. body is everything between that '>'
      // and the closing tag.
      const std::string_view open_tag = html.substr(at, tag_end - at);
      const std::string_view body = html.substr(tag_end + 1, body_end - tag_end - 1);
      // Only scripts are checked for src; a style tag is hashed whatever its attributes.
      if (kind == casement::CspHashKind::script && has_src_attribute(open_tag)) continue;
      if (body.empty()) continue;
      hashes.push_back({kind, sha256_source(body)});
      // Only after a body has been hashed does the search resume from its closing tag, so text
      // inside that body is not searched again.
      at = body_end;
    }
  };
  // All script hashes come first, in document order, then all style hashes.
  scan("script", casement::CspHashKind::script);
  scan("style", casement::CspHashKind::style);
  return hashes;
}

// Case-insensitive suffix test, so "/APP.JS" matches ".js".
bool has_extension(const std::string& key, std::initializer_list<std::string_view> extensions) {
  const std::string lowered = lower(key);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view extension) { return lowered.ends_with(extension); });
}

}  // namespace

Assets read_dist(const fs::path& dist) {
  std::error_code error;
  // The error_code overload makes a missing path return false here instead of throwing.
  if (!fs::is_directory(dist, error)) throw InputError(dist, "", "is not a folder (has the page been built?)");

  std::vector<std::pair<std::string, fs::path>> files;
  // Symlinked directories are descended into.
  fs::recursive_directory_iterator it(dist, fs::directory_options::follow_directory_symlink, error);
  if (error) throw InputError(dist, "", "cannot be listed: " + error.message());
  // The non-throwing increment leaves listing failures in error, and they are reported as
  // InputError.
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) throw InputError(dist, "", "cannot be listed: " + error.message());
    if (it->is_directory()) continue;
    // is_regular_file follows symlinks, so a link to a file is accepted. Anything else that is not
    // a directory, such as a socket or a broken link, is refused.
    if (!it->is_regular_file()) throw InputError(it->path(), "", "is not a regular file");
    // The key is the path relative to dist with forward slashes and a leading slash, for example
    // dist/assets/app.js becomes "/assets/app.js".
    files.emplace_back("/" + it->path().lexically_relative(dist).generic_string(), it->path());
  }
  // This catches an error from the last increment, the one that ended the loop.
  if (error) throw InputError(dist, "", "cannot be listed: " + error.message());
  // Sorting by key makes the entry order independent of the order the file system lists them.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw InputError(dist, "", "holds no files");

  Assets assets;
  for (const auto& [key, path] : files) {
    const std::vector<std::uint8_t> bytes = read_bytes(path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Every script file is hashed whole into the global list.
    if (has_extension(key, {".js", ".mjs"})) {
      assets.global_hashes.push_back({casement::CspHashKind::script, sha256_source(text)});
    }
    // Each page gets an entry, even one with no inline code, which maps to an empty vector.
    if (has_extension(key, {".html", ".htm"})) assets.page_hashes[key] = inline_hashes(text);
    // The uncompressed size is kept next to the compressed bytes.
    assets.entries.push_back({key, compress(path, bytes), bytes.size()});
  }
  return assets;
}

}  // namespace gen_context
