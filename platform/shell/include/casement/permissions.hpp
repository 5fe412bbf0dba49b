// Permission tables: which plug-in commands a page may call, from which window and content,
// and the scopes plug-ins consult (the URL opener's allowed addresses).
#pragma once

#include <casement/error.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casement {

// The bridge's own command by which a page fetches a response channel's data: never checked.
inline constexpr std::string_view RESPONSE_CHANNEL_COMMAND = "plugin:__casement|fetch_channel_data";

// A label or URL pattern: "*" stands for any run of characters, "/" included; case-sensitive.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string pattern);
  bool matches(std::string_view text) const;
  const std::string& pattern() const { return m_pattern; }

 private:
  std::string m_pattern;
  std::vector<std::string> m_pieces;  // the literal runs between the stars
  bool m_leading_star = false;
  bool m_trailing_star = false;
};

enum class OriginKind { local, remote };

struct GrantOrigin {
  OriginKind kind = OriginKind::local;
  std::optional<WildcardPattern> remote_urls;  // for remote grants only
};

struct CommandGrant {
  GrantOrigin origin;
  std::vector<WildcardPattern> windows;
  std::vector<WildcardPattern> webviews;
  std::optional<std::uint64_t> scope_id;
};

struct ScopeLists {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct PermissionDefinition {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // "identifier" or "manifest:identifier"
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, PermissionDefinition> permissions;
  std::map<std::string, PermissionSet> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;
};

// Who is calling: the page's URL decides the origin kind; labels name the window and web view.
struct CallOrigin {
  OriginKind kind = OriginKind::local;
  std::string url;
  std::string window_label;
  std::string webview_label;
};

class PermissionTables {
 public:
  PermissionTables() = default;
  PermissionTables(std::map<std::string, PermissionManifest> manifests,
                   std::map<std::string, std::vector<CommandGrant>> allowed_commands,
                   std::map<std::string, std::vector<CommandGrant>> denied_commands,
                   std::map<std::uint64_t, ScopeLists> command_scopes,
                   std::map<std::string, ScopeLists> global_scopes, bool check_app_commands);

  // The check of one "plugin:" command key: the grants that match, or
  // "Command " + key + " not allowed by ACL". Keys without the prefix are not checked here.
  Result<std::vector<CommandGrant>> check(std::string_view key, const CallOrigin& origin) const;

  const ScopeLists* global_scope(std::string_view plugin) const;
  const ScopeLists* command_scope(std::uint64_t id) const;

  const std::map<std::string, PermissionManifest>& manifests() const { return m_manifests; }
  const std::map<std::string, std::vector<CommandGrant>>& allowed_commands() const { return m_allowed; }
  const std::map<std::string, std::vector<CommandGrant>>& denied_commands() const { return m_denied; }
  const std::map<std::uint64_t, ScopeLists>& command_scopes() const { return m_command_scopes; }
  const std::map<std::string, ScopeLists>& global_scopes() const { return m_global_scopes; }
  bool check_app_commands() const { return m_check_app_commands; }

 private:
  std::map<std::string, PermissionManifest> m_manifests;
  std::map<std::string, std::vector<CommandGrant>> m_allowed;
  std::map<std::string, std::vector<CommandGrant>> m_denied;
  std::map<std::uint64_t, ScopeLists> m_command_scopes;
  std::map<std::string, ScopeLists> m_global_scopes;
  bool m_check_app_commands = false;
};

}  // namespace casement
