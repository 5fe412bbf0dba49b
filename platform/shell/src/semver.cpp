// Parsing and ordering of semantic versions.
#include "casement/semver.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace casement {
namespace {

// Parses "MAJOR.MINOR.PATCH" with an optional "-pre-release" and "+build", and orders versions by
// their numbers, then by pre-release, then by build. Parsing cuts off the build at the first '+'
// before looking for the first '-', so "1.0.0-rc+b-5" has pre-release "rc" and build "b-5", while
// "1.0.0-alpha-1" has pre-release "alpha-1". Dot-separated identifiers are checked and compared by
// the helpers, numeric ones without leading zeros in core numbers and pre-releases. A version
// without a pre-release ranks above one with it; a version without a build ranks below one with
// it.
bool is_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Rejects a leading zero ("01") but takes "0"; a value past the uint64 range makes from_chars
// report an error, so it is refused too.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Always gives at least one part: "" gives [""] and "a..b" gives ["a","","b"], and the empty parts
// are then refused by the callers' checks.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Dot-separated identifiers: numeric ones compare as numbers and rank below alphanumeric ones;
// when one list is a prefix of the other, the shorter ranks lower.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  auto left = split(a, '.');
  auto right = split(b, '.');
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    bool left_numeric = is_digits(left[i]);
    bool right_numeric = is_digits(right[i]);
    if (left_numeric && right_numeric) {
      // Comparing lengths first orders numbers of any size without converting them: "9" ranks
      // below "10"; equal lengths then compare digit by digit.
      if (left[i].size() != right[i].size()) return left[i].size() <=> right[i].size();
      if (auto c = left[i].compare(right[i]); c != 0) return c <=> 0;
    } else if (left_numeric != right_numeric) {
      // Example: "1" against "alpha" ranks less, whatever the digits.
      return left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = left[i].compare(right[i]); c != 0) {
      return c <=> 0;
    }
  }
  // All shared parts equal: "alpha" ranks below "alpha.1".
  return left.size() <=> right.size();
}

bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  for (auto part : split(s, '.')) {
    if (!is_identifier(part)) return false;
    // Applied to pre-releases only; a build identifier such as "007" is accepted.
    if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part.front() == '0')
      return false;
  }
  return true;
}

}  // namespace

std::optional<SemVer> SemVer::parse(std::string_view text) {
  SemVer version;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    // An empty build ("1.0.0+") yields one empty identifier and is refused.
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  auto numbers = split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  auto major = parse_number(numbers[0]);
  auto minor = parse_number(numbers[1]);
  auto patch = parse_number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// Leaves out an empty pre-release or build, which matches how parse reads a version without them.
std::string SemVer::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build.empty()) text += "+" + build;
  return text;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // Example: 1.0.0 ranks above 1.0.0-alpha.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (!a.pre_release.empty())
    if (auto c = compare_identifiers(a.pre_release, b.pre_release); c != 0) return c;
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  if (!a.build.empty()) return compare_identifiers(a.build, b.build);
  return std::strong_ordering::equal;
}

}  // namespace casement
