// The URL opener's scope check. The input's first line is a URL, checked against the opener's
// real scope (only mailto:, tel:, http:// and https:// pass, and never with a named program); the
// rest holds "*" patterns, each matched against the URL beside a plain reference matcher.
#include "desktop_lib/app_context.hpp"
#include "url_scope.hpp"

#include <casement/permissions.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

const casement::ScopeLists& opener_scope() {
  static const casement::PermissionTables tables = desktop_lib::build_permission_tables();
  static const casement::ScopeLists* scope = tables.global_scope("opener");
  require(scope != nullptr);
  return *scope;
}

// Whole-text match where "*" stands for any run of characters: the textbook table, too slow
// for the shell but plainly right.
bool reference_match(std::string_view pattern, std::string_view text) {
  std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
  row[0] = 1;
  for (char p : pattern) {
    next.assign(text.size() + 1, 0);
    if (p == '*') {
      char reached = 0;
      for (std::size_t j = 0; j <= text.size(); ++j) next[j] = reached = reached || row[j];
    } else {
      for (std::size_t j = 1; j <= text.size(); ++j) next[j] = row[j - 1] && text[j - 1] == p;
    }
    row.swap(next);
  }
  return row[text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view url = input.substr(0, newline);
  input = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const bool web_or_mail = url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
                           url.starts_with("https://");
  require(casement::opener::check_url_scope(opener_scope(), url, std::nullopt).has_value() == web_or_mail);
  require(!casement::opener::check_url_scope(opener_scope(), url, "firefox").has_value());

  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string pattern(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    require(casement::WildcardPattern(pattern).matches(url) == reference_match(pattern, url));
  }
  return 0;
}
