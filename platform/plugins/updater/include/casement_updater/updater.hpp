// The updater plug-in: checks its endpoint settings at build time and asks the update service
// whether a newer release exists. It never downloads or installs anything.
#pragma once

#include <casement/app_handle.hpp>
#include <casement/error.hpp>
#include <casement/plugin.hpp>
#include <casement/semver.hpp>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace casement_updater {

// Options chosen by the program that registers the plug-in, not by its configuration.
struct Options {
  // A PEM bundle trusted instead of the system's certificate store (tests use a local CA).
  std::optional<std::string> ca_file;
};

// The plug-in's configuration member, as deserialised by initialize().
struct Settings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // verifies downloads only, which this updater never makes
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  std::vector<std::string> windows_installer_args;
  std::string windows_install_mode = "passive";
};

inline constexpr const char* INSECURE_ENDPOINT_ERROR =
    "The configured updater endpoint must use a secure protocol like `https`.";

// Deserialises the settings (nullptr gives the defaults) and refuses a non-https endpoint unless
// the insecure-transport setting is on.
casement::Result<Settings> parse_settings(const nlohmann::json* settings);

// A newer release announced by the update service.
struct Update {
  casement::SemVer version;
  casement::SemVer current_version;
  std::string notes;
  std::string pub_date;
  std::string download_url;
  std::string signature;
};

// The outcome of a check: an update, none (204, or a release that is not newer), or a failure.
using CheckResult = casement::Result<std::optional<Update>>;

// What one reply of the update service says, read as check() reads each reply: no update (204,
// or a release that is not newer than `current_version`), the newer release, or why the reply
// is no answer (its status, an unreadable manifest, no download for this platform).
CheckResult read_reply(long status, std::string body, const casement::SemVer& current_version);

class Updater {
 public:
  Updater(Settings settings, casement::SemVer current_version, Options options = {});

  // The endpoint with its placeholders filled, in plain and percent-encoded spelling.
  std::string endpoint_url(const std::string& endpoint_template) const;

  // Asks each endpoint in turn with one GET on the run time's I/O thread and returns at once;
  // `on_done` runs once there with the outcome, so it must be short. No time-out of its own. A
  // manifest past 256 KiB or nested past json_guard::max_depth is a failure.
  void check(std::function<void(CheckResult)> on_done) const;

 private:
  Settings m_settings;
  casement::SemVer m_current_version;
  Options m_options;
};

// The updater of a built application: its settings and the application's version.
casement::Result<Updater> updater(const casement::AppHandle& app);

// The plug-in named "updater", to register with the application builder.
std::unique_ptr<casement::Plugin> plugin(Options options = {});

}  // namespace casement_updater
