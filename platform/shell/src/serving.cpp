// The application scheme's answer to a request path: fallbacks to the page, media types, the page's CSP.
#include "serving.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace casement {

namespace {

// Answers a request for an application asset: serve_asset turns the path into candidate keys,
// falling back to the page itself for routes, and returns the first asset found with its media
// type and, for HTML, the Content-Security-Policy. compose_csp splits the configured policy at
// ';', appends each distinct script or style hash source to script-src or style-src (adding the
// directive with 'self' when the policy lacks it), and joins the directives again with "; ".
// mime_type_for maps the extension of the last path segment, without regard to case, through a
// fixed table.
std::string_view trim(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The text up to the first space or tab: "script-src 'self'" gives "script-src", and a name alone
// gives itself.
std::string_view directive_name(std::string_view directive) {
  return directive.substr(0, directive.find_first_of(" \t"));
}

// Only the key is folded to lower case, so "INDEX.HTML" and "page.Html" both count as HTML.
bool ends_with_html(std::string_view key) {
  const std::string_view suffix = ".html";
  if (key.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), key.end() - suffix.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string compose_csp(std::string_view policy, const std::vector<CspHash>& hashes) {
  std::vector<std::string_view> scripts;
  std::vector<std::string_view> styles;
  for (const CspHash& hash : hashes) {
    auto& list = hash.kind == CspHashKind::script ? scripts : styles;
    if (std::find(list.begin(), list.end(), hash.source) == list.end()) list.push_back(hash.source);
  }
  // With no hashes the policy comes back unchanged, not normalised into trimmed directives.
  if (scripts.empty() && styles.empty()) return std::string(policy);

  std::vector<std::string> directives;
  // The bound includes the end so the last directive is read; empty pieces from ";;" or a trailing
  // ';' are dropped, so "default-src 'self'; img-src *;" gives two directives.
  for (std::size_t start = 0; start <= policy.size();) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    const std::string_view directive = trim(policy.substr(start, end - start));
    if (!directive.empty()) directives.emplace_back(directive);
    start = end + 1;
  }

  // Directive names match exactly and with case, so "Script-Src" in the policy leads to a second,
  // added "script-src".
  const auto extend = [&directives](std::string_view name, const std::vector<std::string_view>& sources) {
    if (sources.empty()) return;
    auto found = std::find_if(directives.begin(), directives.end(),
                              [name](const std::string& d) { return directive_name(d) == name; });
    if (found == directives.end()) {
      directives.push_back(std::string(name) + " 'self'");
      found = directives.end() - 1;
    }
    for (std::string_view source : sources) {
      *found += ' ';
      *found += source;
    }
  };
  extend("script-src", scripts);
  extend("style-src", styles);

  std::string out;
  for (const std::string& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive;
  }
  return out;
}

std::string mime_type_for(std::string_view key) {
  // Only the last segment's extension counts: "a.b/c" has none and "file." has an empty one, and
  // both get application/octet-stream.
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {"html", "text/html"},        {"htm", "text/html"},          {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},           {"json", "application/json"},
      {"map", "application/json"},  {"svg", "image/svg+xml"},      {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},        {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"ttf", "font/ttf"},           {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"txt", "text/plain"},
  }};
  for (const auto& [known, type] : types) {
    if (known == extension) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetTable& assets, const SecurityPolicy& policy,
                                       std::string_view path) {
  std::string base;
  // An empty path means the page; otherwise one leading '/' is stripped.
  if (path.empty()) {
    base = "index.html";
  } else {
    base = path.front() == '/' ? path.substr(1) : path;
  }

  // Every route of the single-page interface gets the page, whose router then shows the route.
  const std::array<std::string, 4> tries{base, base + ".html", base + "/index.html", "index.html"};
  for (const std::string& candidate : tries) {
    auto body = assets.get(candidate);
    if (!body) continue;

    ServedAsset served;
    // The media type, the HTML test and the hash lookup all use the normalised key rather than the
    // candidate as written.
    served.key = AssetTable::normalise_key(candidate);
    served.body = std::move(*body);
    served.mime_type = mime_type_for(served.key);
    if (ends_with_html(served.key) && policy.csp) {
      // With that flag set, the configured policy is sent verbatim, with no hashes added.
      served.csp = policy.dangerous_disable_asset_csp_modification
                       ? *policy.csp
                       : compose_csp(*policy.csp, assets.csp_hashes(served.key));
    }
    return served;
  }
  return std::nullopt;
}

}  // namespace casement
