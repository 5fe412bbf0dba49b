// The context generated from the real configuration and capability (over a fixture page):
// configuration, identity, icon, permission tables and the command check, asset table.
#include "context_checks.hpp"

#include <desktop_lib/app_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using casement::CallOrigin;
using casement::OriginKind;

// Built once, on the first call, as a function-local static, so every test in this file reads the
// same context; C++ makes that first initialisation thread-safe.
const casement::AppContext& context() {
  static const casement::AppContext built = desktop_lib::build_app_context(desktop_lib::embedded_assets());
  return built;
}

TEST(Configuration, HoldsTheIdentityWindowPolicyAndBuildSettings) {
  const auto& c = context().configuration;
  // The context must carry the product name, version and identifier exactly as configured; the
  // binary name is left unset.
  EXPECT_EQ(c.product_name, "Lumenvale");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.identifier, "app.lumenvale.desktop");
  EXPECT_FALSE(c.main_binary_name);

  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Lumenvale");
  EXPECT_EQ(w.width, 1100.0);
  EXPECT_EQ(w.height, 720.0);
  EXPECT_EQ(w.min_width, 800.0);
  EXPECT_EQ(w.min_height, 560.0);
  // None of the maximum sizes or positions is set, so the window is sized only by width, height
  // and the minimums, and it is centred.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.create);
  EXPECT_FALSE(w.use_https_scheme);
  EXPECT_TRUE(w.drag_drop_enabled);

  const std::string policy =
      "default-src 'self'; connect-src http://localhost:9002 ws://localhost:9002 'self'; img-src 'self' data:";
  ASSERT_TRUE(c.security.csp);
  EXPECT_EQ(*c.security.csp, policy);
  // Repeats the length of the policy above: 12 + 8 for the default source, 12 + 22 + 20 + 8 for
  // the connect sources, 8 + 7 + 5 for the image sources, 102 in all.
  EXPECT_EQ(c.security.csp->size(), 102u);
  EXPECT_FALSE(c.security.dev_csp);
  EXPECT_FALSE(c.security.freeze_prototype || c.security.dangerous_disable_asset_csp_modification ||
               c.security.asset_protocol_enabled);
  EXPECT_FALSE(c.macos_private_api || c.with_global_script || c.enable_gtk_app_id);

  EXPECT_EQ(c.build.dev_url, "http://localhost:1420/");
  EXPECT_EQ(c.build.frontend_dist, "../dist");
  EXPECT_TRUE(c.bundle.active);
  EXPECT_EQ(c.bundle.targets, "all");
  EXPECT_FALSE(c.bundle.create_updater_artifacts);
  EXPECT_EQ(c.bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                     "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(c.bundle.windows_webview_install_mode, "downloadBootstrapper");
  EXPECT_TRUE(c.bundle.windows_webview_install_silent);
  // Neither an app icon nor plugin global scripts are present; the window icon is checked on its
  // own below.
  EXPECT_FALSE(context().app_icon);
  EXPECT_FALSE(context().plugin_global_scripts);
}

// The updater's settings come back with their keys in sorted order.
TEST(Configuration, UpdaterSettingsAreASortedObjectWithOneHttpsEndpoint) {
  const auto& plugins = context().configuration.plugins;
  ASSERT_EQ(plugins.size(), 1u);
  const auto& updater = plugins.at("updater");
  std::vector<std::string> keys;
  for (const auto& [key, value] : updater.items()) keys.push_back(key);
  // Key order is part of what is checked, not just the set of keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"active", "dialog", "endpoints", "pubkey"}));
  EXPECT_EQ(updater["active"], true);
  EXPECT_EQ(updater["dialog"], true);
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  const std::string endpoint = updater["endpoints"][0];
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with(".example:8090/update/{{target}}/{{arch}}/{{current_version}}")) << endpoint;
  // Only the key's length is pinned, not its content.
  EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 56u);
}

TEST(PackageIdentity, NamesTheProductAndParsesItsVersion) {
  const auto& identity = context().package_identity;
  EXPECT_EQ(identity.name, "Lumenvale");
  EXPECT_EQ(identity.version, *casement::SemVer::parse(context().configuration.version));
  EXPECT_EQ(identity.version.to_string(), "1.0.0");
  EXPECT_EQ(identity.authors, "Lumenvale");
  EXPECT_EQ(identity.description, "Lumenvale \u2014 mesh network and file transfer");
  // Counts bytes, not characters: the ten-byte name and its space, three UTF-8 bytes for the em
  // dash, and 31 for the rest, giving 44.
  EXPECT_EQ(identity.description.size(), 44u);
  EXPECT_EQ(identity.package_name, "lumenvale");
}

TEST(DefaultWindowIcon, IsTheSixteenPixelMarkReferencedInPlace) {
  const auto& icon = context().default_window_icon;
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 16u);
  EXPECT_EQ(icon->height, 16u);
  // 16 × 16 pixels × 4 bytes of RGBA is 1024.
  ASSERT_EQ(icon->rgba.size(), 1024u);
  std::ifstream in(SOURCE_ROOT "/icons/16x16.rgba", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The embedded pixels must equal the icon file in the source tree byte for byte.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), icon->rgba.begin(), icon->rgba.end()));
  // A second build must point at the very same pixel bytes, so the icon is referenced where it
  // lies and not copied into each context.
  const auto again = desktop_lib::build_app_context(desktop_lib::embedded_assets());
  EXPECT_EQ(again.default_window_icon->rgba.data(), icon->rgba.data());
}

TEST(PermissionTables, HoldFourteenManifestsWithTheirCounts) {
  struct Row {
    std::string key;
    int allow, deny, default_size;
  };
  // Rows are listed in the order the manifests iterate, sorted by key, so the loop walks both in
  // step; "core" sorts before "core:app" because it is a prefix of it.
  const std::vector<Row> rows{
      {"core", 0, 0, 9},        {"core:app", 14, 14, 7},     {"core:event", 4, 4, 4},   {"core:image", 5, 5, 5},
      {"core:menu", 22, 22, 22}, {"core:path", 8, 8, 8},     {"core:resources", 1, 1, 1}, {"core:tray", 11, 11, 11},
      {"core:webview", 18, 18, 4}, {"core:window", 76, 76, 26}, {"dialog", 5, 5, 3},   {"opener", 4, 3, 3},
      {"shell", 5, 5, 1},       {"updater", 4, 4, 4},
  };
  const auto& manifests = context().permission_tables.manifests();
  ASSERT_EQ(manifests.size(), rows.size());
  int allow_total = 0, deny_total = 0;
  auto it = manifests.begin();
  for (const Row& row : rows) {
    ASSERT_EQ(it->first, row.key);
    const auto& manifest = it->second;
    int allow = 0, deny = 0;
    for (const auto& [identifier, definition] : manifest.permissions) {
      EXPECT_EQ(identifier, definition.identifier);
      // Each permission names at most one command; allow-default-urls names none, as the next test
      // shows.
      EXPECT_LE(definition.allowed_commands.size() + definition.denied_commands.size(), 1u) << identifier;
      (identifier.starts_with("allow-") ? allow : deny)++;
    }
    EXPECT_EQ(allow, row.allow) << row.key;
    EXPECT_EQ(deny, row.deny) << row.key;
    ASSERT_TRUE(manifest.default_set) << row.key;
    EXPECT_EQ(manifest.default_set->identifier, "default");
    // The default-set sizes feed the grant counts checked below; the nine in "core" are references
    // to other defaults.
    EXPECT_EQ(static_cast<int>(manifest.default_set->permissions.size()), row.default_size) << row.key;
    EXPECT_TRUE(manifest.permission_sets.empty());
    EXPECT_FALSE(manifest.global_scope_schema);
    allow_total += allow;
    deny_total += deny;
    ++it;
  }
  // The allow and deny counts match in every manifest except opener (4 against 3), so the two
  // totals differ by one.
  EXPECT_EQ(allow_total, 177);
  EXPECT_EQ(deny_total, 176);
  // The core default set runs from the path default to the tray default, which fixes its first and
  // last entries.
  EXPECT_EQ(manifests.at("core").default_set->permissions.front(), "core:path:default");
  EXPECT_EQ(manifests.at("core").default_set->permissions.back(), "core:tray:default");
}

TEST(PermissionTables, FollowTheNamingRuleAndItsExceptions) {
  for (const auto& [key, manifest] : context().permission_tables.manifests()) {
    for (const auto& [identifier, definition] : manifest.permissions) {
      const bool allow = identifier.starts_with("allow-");
      const auto& commands = allow ? definition.allowed_commands : definition.denied_commands;
      // Strips "allow-" (six characters) or "deny-" (five) and swaps hyphens for underscores, so
      // "allow-set-title" expects the command "set_title".
      std::string expected = identifier.substr(allow ? 6 : 5);
      std::replace(expected.begin(), expected.end(), '-', '_');
      // In dialog, ask and confirm map to the message command rather than their own names.
      if (key == "dialog" && (expected == "ask" || expected == "confirm")) expected = "message";
      if (identifier == "allow-default-urls") {
        EXPECT_TRUE(commands.empty());
        continue;
      }
      ASSERT_EQ(commands.size(), 1u) << key << " " << identifier;
      EXPECT_EQ(commands[0], expected) << key << " " << identifier;
    }
  }
  // This is why opener has one deny permission fewer than allow permissions.
  EXPECT_FALSE(context().permission_tables.manifests().at("opener").permissions.contains("deny-default-urls"));
}

// The 90 grants are the 88 commands of the core defaults for app, event, image, menu, path,
// resources, tray, webview and window, plus 2 from opener.
TEST(PermissionTables, GrantNinetyCommandsToTheMainWindowsLocalContent) {
  const auto& tables = context().permission_tables;
  EXPECT_EQ(tables.allowed_commands().size(), 90u);
  std::map<std::string, int> per_group;
  for (const auto& [key, grants] : tables.allowed_commands()) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // Takes the group between "plugin:" and "|", so "plugin:window|title" counts toward "window".
    per_group[key.substr(7, key.find('|') - 7)]++;
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].origin.kind, OriginKind::local);
    ASSERT_EQ(grants[0].windows.size(), 1u);
    EXPECT_EQ(grants[0].windows[0].pattern(), "main");
    EXPECT_TRUE(grants[0].webviews.empty());
    EXPECT_FALSE(grants[0].scope_id);
  }
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 7}, {"event", 4}, {"image", 5}, {"menu", 22}, {"opener", 2},
                                                   {"path", 8}, {"resources", 1}, {"tray", 11}, {"webview", 4},
                                                   {"window", 26}}));
  EXPECT_TRUE(tables.allowed_commands().contains("plugin:app|casement_version"));
  EXPECT_TRUE(tables.denied_commands().empty());
  EXPECT_TRUE(tables.command_scopes().empty());
  // App commands go unchecked, which is why the bare names at the end of the next test pass.
  EXPECT_FALSE(tables.check_app_commands());

  ASSERT_EQ(tables.global_scopes().size(), 1u);
  const auto* opener = tables.global_scope("opener");
  ASSERT_NE(opener, nullptr);
  // Only opener has a global scope: four allowed URL patterns and nothing denied.
  EXPECT_EQ(opener->allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}}, {{"url", "tel:*"}},
                                                        {{"url", "http://*"}}, {{"url", "https://*"}}}));
  EXPECT_TRUE(opener->deny.empty());
}

TEST(PermissionTables, CheckCommandsByKeyWindowAndOrigin) {
  struct Case {
    std::string key;
    std::string window;
    OriginKind kind;
    bool allowed;
  };
  // Window labels must match "main" exactly: "Main" and "main2" are refused. Every remote origin
  // is refused as well. Commands outside the default grants, such as set_title or any updater or
  // shell command, are refused too.
  const std::vector<Case> cases{
      {"plugin:opener|open_url", "main", OriginKind::local, true},
      {"plugin:opener|reveal_item_in_dir", "main", OriginKind::local, true},
      {"plugin:opener|open_path", "main", OriginKind::local, false},
      {"plugin:dialog|message", "main", OriginKind::local, false},
      {"plugin:dialog|confirm", "main", OriginKind::local, false},
      {"plugin:updater|check", "main", OriginKind::local, false},
      {"plugin:shell|open", "main", OriginKind::local, false},
      {"plugin:window|title", "main", OriginKind::local, true},
      {"plugin:window|title", "Main", OriginKind::local, false},
      {"plugin:window|title", "main2", OriginKind::local, false},
      {"plugin:window|set_title", "main", OriginKind::local, false},
      {"plugin:window|start_dragging", "main", OriginKind::local, false},
      {"plugin:window|internal_toggle_maximize", "main", OriginKind::local, true},
      {"plugin:window|title", "main", OriginKind::remote, false},
      {"plugin:opener|open_url", "main", OriginKind::remote, false},
      {"plugin:nobody|anything", "main", OriginKind::local, false},
  };
  const auto& tables = context().permission_tables;
  for (const Case& c : cases) {
    // Local cases use the app's own scheme and remote cases an outside https address; the window
    // label is passed twice.
    const CallOrigin origin{c.kind, c.kind == OriginKind::local ? "casement://localhost/" : "https://elsewhere.example/",
                            c.window, c.window};
    const auto result = tables.check(c.key, origin);
    EXPECT_EQ(result.has_value(), c.allowed) << c.key << " from " << c.window;
    // The error is only inspected when a refusal was both expected and returned.
    if (!c.allowed && !result) {
      EXPECT_EQ(result.error().code, casement::ErrorCode::not_allowed);
      EXPECT_EQ(result.error().message, "Command " + c.key + " not allowed by ACL");
    }
  }
  // Names without the "plugin:" prefix pass even from a remote origin in another window, unknown
  // names included, because app commands are not checked.
  for (const std::string bare : {"get_agent_port", "agent_is_running", "open_browser", "no_such_command"}) {
    EXPECT_TRUE(tables.check(bare, CallOrigin{OriginKind::remote, "https://x.example/", "other", "other"})) << bare;
  }
}

TEST(AssetTable, StoresEveryFixtureFileAsA22BitBrotliStreamOfItsRecordedSize) {
  const auto& assets = *context().assets;
  std::vector<std::string> keys;
  // Entries come back in sorted key order, which the keys list compared below relies on.
  for (const auto& entry : assets.entries()) {
    keys.emplace_back(entry.key);
    // The shared check reads the first byte of each stream: its low four bits must be 0x0B.
    EXPECT_TRUE(declares_22_bit_window(entry)) << entry.key;
    const auto bytes = assets.get(entry.key);
    ASSERT_TRUE(bytes) << entry.key;
    // Decompressing must give back exactly the size recorded in the entry.
    EXPECT_EQ(bytes->size(), entry.size) << entry.key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/app.css", "/assets/app.js", "/favicon.svg", "/index.html",
                                            "/probe.html"}));
}

TEST(AssetTable, HashesTheScriptBundleAndEachPagesInlineCode) {
  const auto& assets = *context().assets;
  // A page with no hashes of its own still gets the one script hash, taken over the decompressed
  // bundle.
  const auto global = assets.csp_hashes("/no-such-page");
  ASSERT_EQ(global.size(), 1u);
  EXPECT_EQ(global[0].kind, casement::CspHashKind::script);
  EXPECT_EQ(global[0].source, sha256_source(*assets.get("/assets/app.js")));
  // The source is the 8 characters of "'sha256-", 44 base64 characters for the 32-byte digest, and
  // a closing quote: 53.
  EXPECT_EQ(global[0].source.size(), 53u);

  // Looked up without the leading slash, the index page yields that same single hash.
  const auto index = assets.csp_hashes("index.html");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].source, global[0].source);

  const auto probe = assets.csp_hashes("/probe.html");
  // The probe page has three hashes; only the second (its inline script) and the third (its inline
  // style) are checked against the exact inline text.
  ASSERT_EQ(probe.size(), 3u);
  const auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(probe[1].kind, casement::CspHashKind::script);
  EXPECT_EQ(probe[1].source, sha256_source(text("document.title=\"probe\"")));
  EXPECT_EQ(probe[2].kind, casement::CspHashKind::style);
  EXPECT_EQ(probe[2].source, sha256_source(text("body{margin:0}")));
}

}  // namespace
