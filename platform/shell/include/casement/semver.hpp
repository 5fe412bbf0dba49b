// Semantic versions (major.minor.patch[-pre-release][+build]) as the shell and its updater compare them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace casement {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the leading "-"; empty when there is none
  std::string build;        // without the leading "+"; empty when there is none

  // Parses the strict form: numbers without leading zeros, identifiers of [0-9A-Za-z-].
  static std::optional<SemVer> parse(std::string_view text);

  std::string to_string() const;

  // Precedence: numbers, then the pre-release part (a version without one ranks higher;
  // identifiers compared one by one, numeric ones as numbers and below alphanumeric ones,
  // a shorter list below a longer one), then the build metadata compared the same way, a
  // version without it ranking lower.
  friend std::strong_ordering operator<=>(const SemVer& a, const SemVer& b);
  friend bool operator==(const SemVer& a, const SemVer& b) { return (a <=> b) == 0; }
};

}  // namespace casement
