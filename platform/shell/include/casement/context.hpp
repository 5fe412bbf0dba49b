// The application context: the one immutable record an application is built from.
#pragma once

#include <casement/asset_table.hpp>
#include <casement/permissions.hpp>
#include <casement/semver.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace casement {

// One window's settings; the defaults describe a single 800 by 600 window labelled "main", titled
// "Casement", that opens "index.html".
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Casement";
  double width = 800.0;
  double height = 600.0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool create = true;
  bool use_https_scheme = false;
  bool drag_drop_enabled = true;
};

struct SecurityPolicy {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  bool asset_protocol_enabled = false;
};

struct BuildSettings {
  std::optional<std::string> dev_url;  // normalised, with its final slash
  std::optional<std::string> frontend_dist;
  bool remove_unused_commands = false;
};

struct BundleSettings {
  bool active = false;
  std::string targets = "all";
  bool create_updater_artifacts = false;
  std::vector<std::string> icon;
  bool use_local_tools_dir = false;
  std::string windows_webview_install_mode = "downloadBootstrapper";
  bool windows_webview_install_silent = true;
};

struct AppConfiguration {
  std::string product_name;
  // Kept as text here, while PackageIdentity carries the parsed SemVer that comparisons use.
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
  std::vector<WindowSettings> windows;
  SecurityPolicy security;
  bool macos_private_api = false;
  bool with_global_script = false;
  bool enable_gtk_app_id = false;
  BuildSettings build;
  BundleSettings bundle;
  // Plug-in name to its settings; a plug-in without a member gets none.
  std::map<std::string, nlohmann::json, std::less<>> plugins;
};

// The string_view members refer to text held outside this record, which must outlive it; name is
// held as its own string.
struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Straight (not premultiplied) RGBA, 8 bits per channel, row-major from the top-left pixel.
struct IconImage {
  // For a well-formed image, rgba holds width × height × 4 bytes, e.g. 4096 bytes for 32 by 32.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;  // referenced in place from read-only data
};

// Holding the asset table by unique_ptr makes the context movable but not copyable.
struct AppContext {
  AppConfiguration configuration;
  PackageIdentity package_identity;
  std::optional<std::span<const std::uint8_t>> app_icon;
  std::optional<IconImage> default_window_icon;
  PermissionTables permission_tables;
  // The table is reached through a pointer and may be null, so it must be checked before any
  // lookup.
  std::unique_ptr<AssetTable> assets;
  std::optional<std::vector<std::string>> plugin_global_scripts;
};

}  // namespace casement
