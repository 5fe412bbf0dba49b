// Reads the application configuration, the host package's metadata and the default window icon.
#include "inputs.hpp"

#include <casement/semver.hpp>

#include <fstream>
#include <iterator>

namespace gen_context {

namespace fs = std::filesystem;

namespace {

// Development addresses are kept with the final slash of their root, so "http://host:1420"
// and "http://host:1420/" name the same server.
std::string normalise_dev_url(const JsonObject& build, const std::string& url) {
  // A URL without "://" gets an empty scheme and is refused. Because refuse never returns,
  // host_start below is computed only when scheme_end is valid.
  const std::size_t scheme_end = url.find("://");
  const std::string scheme = scheme_end == std::string::npos ? "" : url.substr(0, scheme_end);
  if (scheme != "http" && scheme != "https") build.refuse("devUrl", "must be an http or https URL, not \"" + url + "\"");
  const std::size_t host_start = scheme_end + 3;
  // The host ends at the first '/', '?' or '#'.
  const std::size_t path_start = url.find_first_of("/?#", host_start);
  if (url.find_first_of(" \t\r\n") != std::string::npos || path_start == host_start || host_start == url.size()) {
    build.refuse("devUrl", "is not a valid URL: \"" + url + "\"");
  }
  if (path_start == std::string::npos) return url + "/";
  if (url[path_start] != '/') return url.substr(0, path_start) + "/" + url.substr(path_start);
  return url;
}

// Any key that is absent leaves the WindowSettings default in place.
casement::WindowSettings read_window(const JsonObject& object) {
  object.allow_only({"label", "url", "title", "width", "height", "minWidth", "minHeight", "maxWidth", "maxHeight", "x",
                     "y", "center", "create", "useHttpsScheme", "dragDropEnabled"});
  casement::WindowSettings window;
  if (auto label = object.optional_string("label")) {
    // An absent label keeps the default. A present but empty label is refused.
    if (label->empty()) object.refuse("label", "must not be empty");
    window.label = *label;
  }
  if (auto url = object.optional_string("url")) window.url = *url;
  if (auto title = object.optional_string("title")) window.title = *title;
  // Refuses zero or negative sizes. A size that is absent or null yields nullopt without any
  // check.
  const auto size = [&](std::string_view key) {
    auto value = object.optional_number(key);
    if (value && !(*value > 0.0)) object.refuse(key, "must be greater than 0");
    return value;
  };
  // Width and height overwrite the defaults only when given. The min and max limits below are
  // stored as optionals directly.
  if (auto width = size("width")) window.width = *width;
  if (auto height = size("height")) window.height = *height;
  window.min_width = size("minWidth");
  window.min_height = size("minHeight");
  window.max_width = size("maxWidth");
  window.max_height = size("maxHeight");
  // The position has no range check, so negative values pass.
  window.x = object.optional_number("x");
  window.y = object.optional_number("y");
  // Each boolean falls back to the current default of WindowSettings.
  window.center = object.boolean("center", window.center);
  window.create = object.boolean("create", window.create);
  window.use_https_scheme = object.boolean("useHttpsScheme", window.use_https_scheme);
  window.drag_drop_enabled = object.boolean("dragDropEnabled", window.drag_drop_enabled);
  return window;
}

}  // namespace

casement::AppConfiguration read_configuration(const fs::path& file) {
  const nlohmann::json document = read_json_file(file);
  const JsonObject root(document, file, "");
  // Every top-level key other than these is refused.
  root.allow_only({"productName", "version", "identifier", "mainBinaryName", "build", "app", "bundle", "plugins"});

  casement::AppConfiguration configuration;
  // productName, version and identifier are required; missing or non-string values are refused.
  configuration.product_name = root.string("productName");
  configuration.version = root.string("version");
  if (!casement::SemVer::parse(configuration.version)) {
    root.refuse("version", "is not a semantic version: \"" + configuration.version + "\"");
  }
  configuration.identifier = root.string("identifier");
  configuration.main_binary_name = root.optional_string("mainBinaryName");

  const JsonObject app = root.object("app");
  app.allow_only({"windows", "security", "macOSPrivateApi", "withGlobalScript", "enableGTKAppId"});
  // windows is required and must be an array; an empty array is accepted.
  const auto& windows = app.raw("windows");
  if (!windows.is_array()) app.refuse("windows", "must be a list");
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // The field path passed down reads, for example, "app.windows[2]", so errors inside a window
    // name it.
    configuration.windows.push_back(read_window(JsonObject(windows[i], file, app.field("windows") + "[" + std::to_string(i) + "]")));
    // Each new window is compared with every earlier one. Two windows that both omit label share
    // the default label, so the second one is refused too. The error reads as
    // "app.windows[1].label".
    for (std::size_t j = 0; j < i; ++j) {
      if (configuration.windows[j].label == configuration.windows[i].label) {
        app.refuse("windows[" + std::to_string(i) + "].label", "repeats the label \"" + configuration.windows[i].label + "\"");
      }
    }
  }
  // security is required even when all its members are defaults.
  const JsonObject security = app.object("security");
  security.allow_only({"csp", "devCsp", "freezePrototype", "dangerousDisableAssetCspModification", "assetProtocol"});
  configuration.security.csp = security.optional_string("csp");
  configuration.security.dev_csp = security.optional_string("devCsp");
  configuration.security.freeze_prototype = security.boolean("freezePrototype", false);
  configuration.security.dangerous_disable_asset_csp_modification =
      security.boolean("dangerousDisableAssetCspModification", false);
  // assetProtocol is optional. When it is absent, asset_protocol_enabled keeps its default.
  if (security.has("assetProtocol")) {
    const JsonObject asset_protocol = security.object("assetProtocol");
    asset_protocol.allow_only({"enable"});
    configuration.security.asset_protocol_enabled = asset_protocol.boolean("enable", false);
  }
  configuration.macos_private_api = app.boolean("macOSPrivateApi", false);
  configuration.with_global_script = app.boolean("withGlobalScript", false);
  configuration.enable_gtk_app_id = app.boolean("enableGTKAppId", false);

  // build is optional. devUrl is stored only after normalise_dev_url has accepted and normalised
  // it.
  if (root.has("build")) {
    const JsonObject build = root.object("build");
    build.allow_only({"devUrl", "frontendDist", "removeUnusedCommands"});
    if (auto url = build.optional_string("devUrl")) configuration.build.dev_url = normalise_dev_url(build, *url);
    configuration.build.frontend_dist = build.optional_string("frontendDist");
    configuration.build.remove_unused_commands = build.boolean("removeUnusedCommands", false);
  }

  if (root.has("bundle")) {
    const JsonObject bundle = root.object("bundle");
    bundle.allow_only({"active", "targets", "createUpdaterArtifacts", "icon", "useLocalToolsDir", "windows"});
    configuration.bundle.active = bundle.boolean("active", false);
    // targets is accepted only as a single string.
    if (bundle.has("targets")) configuration.bundle.targets = bundle.string("targets");
    configuration.bundle.create_updater_artifacts = bundle.boolean("createUpdaterArtifacts", false);
    if (bundle.has("icon")) configuration.bundle.icon = bundle.string_list("icon");
    configuration.bundle.use_local_tools_dir = bundle.boolean("useLocalToolsDir", false);
    if (bundle.has("windows")) {
      const JsonObject windows_bundle = bundle.object("windows");
      windows_bundle.allow_only({"webviewInstallMode"});
      if (windows_bundle.has("webviewInstallMode")) {
        const JsonObject mode = windows_bundle.object("webviewInstallMode");
        mode.allow_only({"type", "silent"});
        configuration.bundle.windows_webview_install_mode = mode.string("type");
        // silent defaults to true when mode is given without it.
        configuration.bundle.windows_webview_install_silent = mode.boolean("silent", true);
      }
    }
  }

  if (root.has("plugins")) {
    // Building the JsonObject refuses a plugins value that is not an object. Each member is then
    // stored as raw JSON under its name, without further checks.
    const JsonObject plugins = root.object("plugins");
    for (const auto& [name, value] : root.raw("plugins").items()) configuration.plugins.emplace(name, value);
  }
  return configuration;
}

// name must be a non-empty string, and description must be a string. authors must be a list of
// strings, joined as ["A", "B"] into "A, B"; an empty list gives an empty string.
PackageMetadata read_package(const fs::path& file) {
  const nlohmann::json document = read_json_file(file);
  const JsonObject root(document, file, "");
  root.allow_only({"name", "authors", "description"});
  PackageMetadata package;
  package.name = root.string("name");
  if (package.name.empty()) root.refuse("name", "must not be empty");
  for (const std::string& author : root.string_list("authors")) {
    if (!package.authors.empty()) package.authors += ", ";
    package.authors += author;
  }
  package.description = root.string("description");
  return package;
}

// The file is raw RGBA with no header, so it must be exactly 16 * 16 * 4 = 1024 bytes. Starting
// the product with std::size_t{} keeps it from being computed in 32 bits.
Icon read_icon(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError(file, "", "cannot be read");
  Icon icon;
  icon.rgba.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw InputError(file, "", "cannot be read");
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.rgba.size() != expected) {
    throw InputError(file, "", "must hold " + std::to_string(expected) + " bytes of 16 x 16 RGBA pixels, not " +
                                   std::to_string(icon.rgba.size()));
  }
  return icon;
}

}  // namespace gen_context
