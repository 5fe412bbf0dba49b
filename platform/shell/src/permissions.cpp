// The permission check of plug-in commands: wildcard labels, grants by origin kind, deny before allow.
#include <casement/permissions.hpp>

#include <algorithm>

namespace casement {

namespace {

// Decides whether a web view may call a command: a call must match no deny grant for its command
// and at least one allow grant, and a grant matches when its origin kind, its remote URL patterns
// for remote origins, and a webview or window label pattern all fit the caller. Labels are matched
// by WildcardPattern, which splits its text at each '*' into literal runs. The check returns the
// matching allow grants, and the scope lookups give per-plugin and per-command scope lists by key,
// or null when absent.
constexpr std::string_view PLUGIN_PREFIX = "plugin:";

bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](const WildcardPattern& pattern) { return pattern.matches(label); });
}

// An empty webviews list and an empty windows list together match nothing, so such a grant never
// applies.
bool grant_matches(const CommandGrant& grant, const CallOrigin& origin) {
  if (grant.origin.kind != origin.kind) return false;
  // A remote grant without URL patterns matches no remote call at all, not every one.
  if (grant.origin.kind == OriginKind::remote &&
      !(grant.origin.remote_urls && grant.origin.remote_urls->matches(origin.url))) {
    return false;
  }
  return any_matches(grant.webviews, origin.webview_label) || any_matches(grant.windows, origin.window_label);
}

}  // namespace

// Splits at every '*', keeping empty runs: "a*b" gives ["a","b"], "*" gives ["",""], "a**" gives
// ["a","",""], and a pattern with no star gives one run, its whole text.
WildcardPattern::WildcardPattern(std::string pattern) : m_pattern(std::move(pattern)) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t star = m_pattern.find('*', start);
    m_pieces.push_back(m_pattern.substr(start, star == std::string::npos ? std::string::npos : star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
  m_leading_star = !m_pattern.empty() && m_pattern.front() == '*';
  m_trailing_star = !m_pattern.empty() && m_pattern.back() == '*';
}

bool WildcardPattern::matches(std::string_view text) const {
  // A single run means the pattern has no star, so only the exact text matches.
  if (m_pieces.size() == 1) return text == m_pattern;

  // The first and last runs are anchored; the ones between are found leftmost, which can only
  // leave more room for the runs after them.
  const std::string& first = m_pieces.front();
  const std::string& last = m_pieces.back();
  // Keeps the anchored first and last runs from overlapping: "ab*ba" against "aba" fails here
  // although the text both starts with "ab" and ends with "ba".
  if (text.size() < first.size() + last.size()) return false;
  if (!text.starts_with(first) || !text.ends_with(last)) return false;
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  // Example: "a*b*c" on "axbyc" leaves middle "xby"; "b" is found at 1, and "y" remains, so the
  // text matches.
  for (std::size_t i = 1; i + 1 < m_pieces.size(); ++i) {
    const std::size_t at = middle.find(m_pieces[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + m_pieces[i].size());
  }
  return true;
}

PermissionTables::PermissionTables(std::map<std::string, PermissionManifest> manifests,
                                   std::map<std::string, std::vector<CommandGrant>> allowed_commands,
                                   std::map<std::string, std::vector<CommandGrant>> denied_commands,
                                   std::map<std::uint64_t, ScopeLists> command_scopes,
                                   std::map<std::string, ScopeLists> global_scopes, bool check_app_commands)
    : m_manifests(std::move(manifests)),
      m_allowed(std::move(allowed_commands)),
      m_denied(std::move(denied_commands)),
      m_command_scopes(std::move(command_scopes)),
      m_global_scopes(std::move(global_scopes)),
      m_check_app_commands(check_app_commands) {}

Result<std::vector<CommandGrant>> PermissionTables::check(std::string_view key, const CallOrigin& origin) const {
  // Application commands pass with no grants unless the tables were built to check them too.
  if (!key.starts_with(PLUGIN_PREFIX) && !m_check_app_commands) return std::vector<CommandGrant>{};
  if (key == RESPONSE_CHANNEL_COMMAND) return std::vector<CommandGrant>{};

  const std::string refusal = "Command " + std::string(key) + " not allowed by ACL";
  const std::string name(key);
  // A matching deny grant refuses the call even when an allow grant also matches.
  if (auto denied = m_denied.find(name); denied != m_denied.end()) {
    const auto& grants = denied->second;
    if (std::any_of(grants.begin(), grants.end(), [&](const CommandGrant& g) { return grant_matches(g, origin); })) {
      return fail(ErrorCode::not_allowed, refusal);
    }
  }

  std::vector<CommandGrant> matched;
  if (auto allowed = m_allowed.find(name); allowed != m_allowed.end()) {
    for (const CommandGrant& grant : allowed->second) {
      if (grant_matches(grant, origin)) matched.push_back(grant);
    }
  }
  // A command with no allow entry, or with entries none of which fit the caller, is refused with
  // the same message as a denied one.
  if (matched.empty()) return fail(ErrorCode::not_allowed, refusal);
  return matched;
}

const ScopeLists* PermissionTables::global_scope(std::string_view plugin) const {
  const auto found = m_global_scopes.find(std::string(plugin));
  return found == m_global_scopes.end() ? nullptr : &found->second;
}

const ScopeLists* PermissionTables::command_scope(std::uint64_t id) const {
  const auto found = m_command_scopes.find(id);
  return found == m_command_scopes.end() ? nullptr : &found->second;
}

}  // namespace casement
