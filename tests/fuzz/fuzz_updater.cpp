// An update service's reply to what the update check makes of it: the input's first line is the
// status, the rest the body. Whatever arrives, the check ends with no update, a failure, or an
// update strictly newer than the running version, and versions order consistently.
#include <casement/semver.hpp>
#include <casement_updater/updater.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using casement::SemVer;

void require(bool condition) {
  if (!condition) std::abort();
}

// A parsed version reads back as itself and sits consistently against a few fixed ones.
void check_ordering(const SemVer& version) {
  auto again = SemVer::parse(version.to_string());
  require(again && *again == version && again->to_string() == version.to_string());
  for (const char* text : {"1.0.0", "1.0.0-beta.1", "1.0.0-beta.11", "1.0.1+build.5", "0.0.0-0"}) {
    const SemVer other = *SemVer::parse(text);
    const auto forward = version <=> other;
    const auto backward = other <=> version;
    require((forward < 0) == (backward > 0) && (forward == 0) == (backward == 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view status_line = input.substr(0, newline);
  const std::string body(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));
  long status = 0;
  std::from_chars(status_line.data(), status_line.data() + status_line.size(), status);

  static const SemVer running = *SemVer::parse("1.0.0");
  auto outcome = casement_updater::read_reply(status, body, running);
  if (outcome && *outcome) {
    require((*outcome)->version > running);
    check_ordering((*outcome)->version);
  }
  if (auto version = SemVer::parse(body)) check_ordering(*version);
  return 0;
}
