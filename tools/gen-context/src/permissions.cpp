// Reads the permission manifests and the capabilities, and expands the granted sets into tables.
#include "inputs.hpp"

#include <algorithm>
#include <set>

namespace gen_context {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view CORE_PREFIX = "core:";

// Where a permission set was written, so a bad reference inside it can be reported there.
struct SetOrigin {
  fs::path file;
  // Path of the set's list inside the file, such as "sets[2].permissions"; expand_set appends each
  // element's index to it.
  std::string field;
};

// A reference split into manifest key and identifier; the identifier may name a permission, a set,
// or "default".
struct Reference {
  std::string manifest;
  std::string identifier;
};

// Holds every manifest by key and resolves references to concrete permissions. add_manifest must
// run for all files before check_sets or expand, because a reference may point into a manifest
// read later.
class ManifestIndex {
 public:
  void add_manifest(const fs::path& file) {
    const nlohmann::json document = read_json_file(file);
    const JsonObject root(document, file, "");
    root.allow_only({"key", "default", "commands", "permissions", "sets"});
    const std::string key = root.string("key");
    // A key may contain colons, as in "core:window", because parse splits at the last colon; a
    // trailing ':' would leave that split empty, and '|' would clash with the
    // "plugin:group|command" form built later.
    if (key.empty() || key.find('|') != std::string::npos || key.back() == ':') {
      root.refuse("key", "is not a valid manifest key: \"" + key + "\"");
    }
    if (m_manifests.contains(key)) root.refuse("key", "\"" + key + "\" is also defined in " + m_files[key].string());
    m_files[key] = file;
    casement::PermissionManifest& manifest = m_manifests[key];

    // Identifiers may not contain ':' because parse splits at the last colon, and "default" is
    // reserved for the default set. The identifier is copied before the definition is moved into
    // the map.
    const auto add = [&](casement::PermissionDefinition definition, const std::string& field) {
      const std::string identifier = definition.identifier;
      if (identifier.empty() || identifier == "default" || identifier.find(':') != std::string::npos) {
        throw InputError(file, field, "is not a valid permission identifier: \"" + identifier + "\"");
      }
      if (!manifest.permissions.emplace(identifier, std::move(definition)).second) {
        throw InputError(file, field, "repeats the permission \"" + identifier + "\"");
      }
    };

    // Each command gets its pair by the naming rule: "allow-inner-size" allows `inner_size`.
    if (root.has("commands")) {
      const auto commands = root.string_list("commands");
      for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string& command = commands[i];
        const std::string field = "commands[" + std::to_string(i) + "]";
        if (command.empty() || command.find_first_of("|: ") != std::string::npos) {
          throw InputError(file, field, "is not a valid command name: \"" + command + "\"");
        }
        // For example, "set_title" yields "allow-set-title", allowing set_title, and
        // "deny-set-title", denying it.
        std::string dashed = command;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        // Generated pairs go through add before the explicit "permissions" list, so an explicit
        // permission with a generated name is refused as a repeat.
        add({"allow-" + dashed, {command}, {}, std::nullopt, std::nullopt}, field);
        add({"deny-" + dashed, {}, {command}, std::nullopt, std::nullopt}, field);
      }
    }
    if (root.has("permissions")) {
      const auto& list = root.raw("permissions");
      if (!list.is_array()) root.refuse("permissions", "must be a list");
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string field = "permissions[" + std::to_string(i) + "]";
        const JsonObject entry(list[i], file, field);
        entry.allow_only({"identifier", "allow", "deny", "scope"});
        casement::PermissionDefinition definition;
        definition.identifier = entry.string("identifier");
        if (entry.has("allow")) definition.allowed_commands = entry.string_list("allow");
        if (entry.has("deny")) definition.denied_commands = entry.string_list("deny");
        if (entry.has("scope")) {
          const JsonObject scope = entry.object("scope");
          scope.allow_only({"allow", "deny"});
          // Scope entries are kept as raw JSON values; either list may be absent.
          definition.scope_allow = scope.optional_array("allow");
          definition.scope_deny = scope.optional_array("deny");
        }
        add(std::move(definition), field);
      }
    }
    if (root.has("default")) {
      manifest.default_set = casement::PermissionSet{"default", "", root.string_list("default")};
      // The origin lets errors inside the default set point at the "default" field.
      m_set_origins[key + ":default"] = {file, "default"};
    }
    if (root.has("sets")) {
      const auto& list = root.raw("sets");
      if (!list.is_array()) root.refuse("sets", "must be a list");
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string field = "sets[" + std::to_string(i) + "]";
        const JsonObject entry(list[i], file, field);
        entry.allow_only({"identifier", "description", "permissions"});
        casement::PermissionSet set{entry.string("identifier"), entry.optional_string("description").value_or(""),
                                    entry.string_list("permissions")};
        // Sets share one namespace with the permissions of the same manifest, and "default" is
        // reserved; because sets are read last, a clash is always reported at the set.
        if (set.identifier == "default" || manifest.permissions.contains(set.identifier) ||
            manifest.permission_sets.contains(set.identifier)) {
          entry.refuse("identifier", "repeats the identifier \"" + set.identifier + "\"");
        }
        // Stored under "key:identifier", the same name expand_set builds for its lookup.
        m_set_origins[key + ":" + set.identifier] = {file, field + ".permissions"};
        manifest.permission_sets.emplace(set.identifier, std::move(set));
      }
    }
  }

  // Checks every set's references now, so an unused broken set is reported too.
  void check_sets() {
    // Each set starts with an empty stack and its result is discarded; only the errors it throws
    // matter.
    for (const auto& [key, manifest] : m_manifests) {
      if (manifest.default_set) expand_set(key, "default", {});
      for (const auto& [identifier, set] : manifest.permission_sets) expand_set(key, identifier, {});
    }
  }

  // The permissions a reference reaches; sets are replaced by their members, recursively.
  std::vector<Reference> expand(const std::string& reference, const std::string& context_manifest,
                                const fs::path& file, const std::string& field,
                                const std::vector<std::string>& stack = {}) {
    // An unqualified reference resolves within the context manifest; capabilities pass an empty
    // context and refuse such references first.
    const Reference target = parse(reference, context_manifest);
    const auto manifest = m_manifests.find(target.manifest);
    if (manifest == m_manifests.end()) {
      throw InputError(file, field, "names the unknown permission \"" + reference + "\" (no manifest \"" +
                                        target.manifest + "\")");
    }
    if (manifest->second.permissions.contains(target.identifier)) return {target};
    // "default" counts as a set only if the manifest declares a default list.
    const bool is_set = target.identifier == "default" ? manifest->second.default_set.has_value()
                                                       : manifest->second.permission_sets.contains(target.identifier);
    if (!is_set) throw InputError(file, field, "names the unknown permission \"" + reference + "\"");
    // The current stack is passed on so that expand_set can detect cycles through nested sets.
    return expand_set(target.manifest, target.identifier, stack);
  }

  // read_permissions moves this map out at its end, so the index must not be used after that.
  std::map<std::string, casement::PermissionManifest>& manifests() { return m_manifests; }

 private:
  static Reference parse(const std::string& reference, const std::string& context_manifest) {
    // Splitting at the last colon gives "core:window:default" manifest "core:window" and
    // identifier "default".
    const std::size_t colon = reference.rfind(':');
    if (colon == std::string::npos) return {context_manifest, reference};
    return {reference.substr(0, colon), reference.substr(colon + 1)};
  }

  std::vector<Reference> expand_set(const std::string& manifest_key, const std::string& identifier,
                                    std::vector<std::string> stack) {
    const std::string name = manifest_key + ":" + identifier;
    // Every stored set has an origin (recorded at 183 and 198), so this lookup finds one for any
    // set that passed the checks in expand.
    const SetOrigin& origin = m_set_origins.at(name);
    // The stack is passed by value, so it holds only the current path; a set reached twice through
    // separate branches is not a cycle. If m:A includes m:B and m:B includes m:A, the message
    // reads "m:A -> m:B -> m:A".
    if (std::find(stack.begin(), stack.end(), name) != stack.end()) {
      std::string cycle;
      for (const std::string& step : stack) cycle += step + " -> ";
      throw InputError(origin.file, origin.field, "forms a reference cycle: " + cycle + name);
    }
    stack.push_back(name);

    const casement::PermissionManifest& manifest = m_manifests.at(manifest_key);
    const casement::PermissionSet& set =
        identifier == "default" ? *manifest.default_set : manifest.permission_sets.at(identifier);
    std::vector<Reference> out;
    for (std::size_t i = 0; i < set.permissions.size(); ++i) {
      // Members resolve within this set's own manifest unless qualified, and errors name the exact
      // entry, such as "default[3]".
      auto reached = expand(set.permissions[i], manifest_key, origin.file, origin.field + "[" + std::to_string(i) + "]", stack);
      out.insert(out.end(), reached.begin(), reached.end());
    }
    // The result can hold the same permission more than once; callers collect commands into sets.
    return out;
  }

  std::map<std::string, casement::PermissionManifest> m_manifests;
  std::map<std::string, fs::path> m_files;
  std::map<std::string, SetOrigin> m_set_origins;
};

// "core:window" gives "window"; a key without the prefix, such as "fs", stays as it is.
std::string group_of(const std::string& manifest_key) {
  return manifest_key.starts_with(CORE_PREFIX) ? manifest_key.substr(CORE_PREFIX.size()) : manifest_key;
}

}  // namespace

Permissions read_permissions(const std::vector<fs::path>& manifest_dirs, const fs::path& capability_dir) {
  ManifestIndex index;
  // All directories feed one index, so manifest keys must be unique across them.
  for (const fs::path& dir : manifest_dirs) {
    for (const fs::path& file : json_files_in(dir)) index.add_manifest(file);
  }
  // Broken sets are reported before any capability is read.
  index.check_sets();

  Permissions out;
  const auto capability_files = json_files_in(capability_dir);
  if (capability_files.empty()) throw InputError(capability_dir, "", "holds no capability file");
  std::set<std::string> identifiers;
  for (const fs::path& file : capability_files) {
    const nlohmann::json document = read_json_file(file);
    const JsonObject capability(document, file, "");
    capability.allow_only({"identifier", "description", "windows", "webviews", "local", "permissions"});
    const std::string identifier = capability.string("identifier");
    // Capability identifiers must be unique across all files.
    if (!identifiers.insert(identifier).second) capability.refuse("identifier", "repeats \"" + identifier + "\"");
    // Only the application's own pages are ever granted anything.
    if (!capability.boolean("local", true)) capability.refuse("local", "must be true: remote content gets no grants");
    // "windows" is always read, while "webviews" is read only when present; at least one of the
    // two lists must be non-empty.
    Grant grant{capability.string_list("windows"),
                capability.has("webviews") ? capability.string_list("webviews") : std::vector<std::string>{}};
    if (grant.windows.empty() && grant.webviews.empty()) capability.refuse("windows", "must name at least one window");

    std::set<std::string> allowed;
    std::set<std::string> denied;
    const auto references = capability.string_list("permissions");
    for (std::size_t i = 0; i < references.size(); ++i) {
      const std::string field = "permissions[" + std::to_string(i) + "]";
      // Capabilities have no manifest of their own, so every reference must be qualified.
      if (references[i].find(':') == std::string::npos) {
        throw InputError(file, field, "must name its manifest, as in \"core:default\", not \"" + references[i] + "\"");
      }
      for (const Reference& reached : index.expand(references[i], "", file, field)) {
        const auto& definition = index.manifests().at(reached.manifest).permissions.at(reached.identifier);
        // A permission in manifest "core:window" that allows "set_title" becomes the key
        // "plugin:window|set_title".
        const std::string prefix = "plugin:" + group_of(reached.manifest) + "|";
        const bool has_commands = !definition.allowed_commands.empty() || !definition.denied_commands.empty();
        // Scopes are kept only per manifest, not per command, so a permission that carries both
        // commands and a scope is refused.
        if (has_commands && (definition.scope_allow || definition.scope_deny)) {
          throw InputError(file, field, "reaches \"" + reached.manifest + ":" + reached.identifier +
                                            "\", whose scope is tied to commands; only global scopes are supported");
        }
        for (const std::string& command : definition.allowed_commands) allowed.insert(prefix + command);
        for (const std::string& command : definition.denied_commands) denied.insert(prefix + command);
        if (!has_commands) {
          // Global scopes are keyed by the full manifest key and merged across all capabilities.
          auto& scope = out.global_scopes[reached.manifest];
          // A set reached twice must not list its entries twice.
          for (const auto& value : definition.scope_allow.value_or(std::vector<nlohmann::json>{})) {
            if (std::find(scope.allow.begin(), scope.allow.end(), value) == scope.allow.end()) scope.allow.push_back(value);
          }
          for (const auto& value : definition.scope_deny.value_or(std::vector<nlohmann::json>{})) {
            if (std::find(scope.deny.begin(), scope.deny.end(), value) == scope.deny.end()) scope.deny.push_back(value);
          }
        }
      }
    }
    // The per-capability sets mean each command key gets this capability's grant at most once,
    // however many permissions reach it. Allowed and denied keys are recorded independently, so
    // one command can appear in both tables.
    for (const std::string& key : allowed) out.allowed[key].push_back(grant);
    for (const std::string& key : denied) out.denied[key].push_back(grant);
  }
  // The index is not used after this move.
  out.manifests = std::move(index.manifests());
  return out;
}

}  // namespace gen_context
