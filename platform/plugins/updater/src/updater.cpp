// The updater plug-in: settings, the endpoint template, the manifest request and its reading.
#include "casement_updater/updater.hpp"

#include <casement/http.hpp>
#include <json_guard/json_guard.hpp>

#include <curl/curl.h>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#ifndef CASEMENT_UPDATER_VERSION
#define CASEMENT_UPDATER_VERSION "0.0.0"
#endif

namespace casement_updater {
namespace {

using casement::ErrorCode;
using casement::fail;
using nlohmann::json;

#if defined(_WIN32)
// Filled into "{{target}}", and joined with ARCH into the platform key that judge looks up, e.g.
// "linux-x86_64".
constexpr std::string_view TARGET = "windows";
#elif defined(__APPLE__)
constexpr std::string_view TARGET = "darwin";
#else
constexpr std::string_view TARGET = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
// Filled into "{{arch}}" and forms the second half of the platform key; an unlisted processor
// gives "unknown", so such a build matches only a manifest key ending in "-unknown".
constexpr std::string_view ARCH = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view ARCH = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::string_view ARCH = "i686";
#elif defined(__arm__)
constexpr std::string_view ARCH = "armv7";
#else
constexpr std::string_view ARCH = "unknown";
#endif

// The installer kind of the running copy. A packaging step finds this fixed-width marker in the
// executable's read-only data and writes the kind ("nsis", "deb", …) after the prefix, padded with
// NULs; an unpackaged build holds no kind, so "{{bundle_type}}" fills as the empty text.
constexpr std::size_t BUNDLE_TYPE_MARKER_SIZE = 64;
// The kind starts right after these 21 characters, which leaves 43 bytes of the marker for the
// kind and its NUL padding.
constexpr std::string_view BUNDLE_TYPE_PREFIX = "CASEMENT_BUNDLE_TYPE=";

std::string bundle_type();

}  // namespace

// Declared extern, because a namespace-scope const would otherwise have internal linkage, and
// marked used, so the marker keeps its symbol and stays in the binary even though only bundle_type
// reads it.
extern const char CASEMENT_BUNDLE_TYPE_MARKER[BUNDLE_TYPE_MARKER_SIZE];
// The initialiser holds only the prefix and the remaining bytes are zero, which bundle_type reads
// as no kind.
[[gnu::used]] const char CASEMENT_BUNDLE_TYPE_MARKER[BUNDLE_TYPE_MARKER_SIZE] = "CASEMENT_BUNDLE_TYPE=";

namespace {

std::string bundle_type() {
  // Read through a volatile pointer: the bytes change after linking, so the compiler must not
  // fold them into the empty text it sees here.
  const volatile char* kind = CASEMENT_BUNDLE_TYPE_MARKER + BUNDLE_TYPE_PREFIX.size();
  std::string text;
  // Copies up to the first NUL or the end of the 43-byte tail; a kind that fills the whole tail
  // has no terminator and is cut at the array's end rather than read past it.
  for (std::size_t i = 0; i < BUNDLE_TYPE_MARKER_SIZE - BUNDLE_TYPE_PREFIX.size() && kind[i] != '\0'; ++i)
    text.push_back(kind[i]);
  return text;
}

// Looks a setting up under its camelCase name, then under its kebab-case name; when both are
// present the camelCase value wins and the other is ignored.
const json* member(const json& object, std::string_view camel, std::string_view kebab) {
  if (auto at = object.find(camel); at != object.end()) return &*at;
  if (auto at = object.find(kebab); at != object.end()) return &*at;
  return nullptr;
}

// An absent flag counts as false; a present one must be a JSON boolean, so the string "true" is
// refused with an error naming the camelCase key.
casement::Result<bool> read_flag(const json& object, std::string_view camel, std::string_view kebab) {
  const json* value = member(object, camel, kebab);
  if (!value) return false;
  if (!value->is_boolean()) return fail(ErrorCode::plugin_settings, "`" + std::string(camel) + "` must be a boolean");
  return value->get<bool>();
}

// One deleter for both libcurl handle types, chosen by overload, so each unique_ptr frees its
// handle with the matching libcurl call.
struct CurlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Parses with libcurl's URL parser rather than by prefix; CURLU_NON_SUPPORT_SCHEME lets other
// schemes parse so that the scheme comparison refuses them, and text that does not parse counts as
// not HTTPS.
bool is_https_url(const std::string& text) {
  casement::http::init_libcurl();
  std::unique_ptr<CURLU, CurlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return false;
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  bool https = std::string_view(scheme) == "https";
  // The scheme text is allocated by libcurl and must go back through curl_free, after the
  // comparison has taken the answer.
  curl_free(scheme);
  return https;
}

// Scanning resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again, e.g. replacing "{{a}}" with "{{a}}" still ends.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A release manifest is a few KB (a version, a date, notes, a URL and a signature per platform);
// a reply past this size is no manifest, and receiving stops there rather than fill the memory.
constexpr std::size_t max_manifest_bytes = 256 * 1024;

// What one transfer yields: the HTTP status (0 until it is read after a completed transfer), the
// body as received, and whether collect_body cut it off at the limit.
struct Reply {
  long status = 0;
  std::string body;
  bool too_large = false;
};

// libcurl's write callback, called once per received piece. Subtracting the size already held
// keeps the test from overflowing, e.g. with 250 KiB held, a 7 KiB piece would pass 256 KiB and
// stops the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<Reply*>(user);
  const size_t bytes = size * count;
  if (bytes > max_manifest_bytes - reply->body.size()) {
    reply->too_large = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  reply->body.append(data, bytes);
  return bytes;
}

// An absent key and a JSON null are both missing: an error when required, otherwise the empty
// text; any other non-string value is an error either way.
casement::Result<std::string> string_member(const json& object, std::string_view key, bool required) {
  auto at = object.find(key);
  if (at == object.end() || at->is_null()) {
    if (required) return fail(ErrorCode::invalid_argument, "the release manifest has no `" + std::string(key) + "`");
    return std::string();
  }
  if (!at->is_string()) return fail(ErrorCode::invalid_argument, "`" + std::string(key) + "` of the release manifest is not a string");
  return at->get<std::string>();
}

struct Download {
  std::string url;
  std::string signature;
};

// A download needs both "url" and "signature" as strings; the first one missing or mistyped is the
// error returned.
casement::Result<Download> read_download(const json& object) {
  if (!object.is_object()) return fail(ErrorCode::invalid_argument, "a platform of the release manifest is not an object");
  auto url = string_member(object, "url", true);
  if (!url) return std::unexpected(url.error());
  auto signature = string_member(object, "signature", true);
  if (!signature) return std::unexpected(signature.error());
  return Download{*url, *signature};
}

// The manifest as the service sends it: its version, notes and date, and the downloads either
// per platform or, for a single platform, at the top level.
struct Manifest {
  casement::SemVer version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, Download> platforms;
  std::optional<Download> download;
};

// Checks in order that the body is a JSON object, that "version" parses as a semantic version,
// that the optional "notes" and "pub_date" are strings, and then the downloads; the first failure
// ends the reading.
casement::Result<Manifest> read_manifest(const std::string& body) {
  auto parsed = json_guard::parse(body);
  if (!parsed || !parsed->is_object())
    return fail(ErrorCode::invalid_argument, "the release manifest is not a JSON object");
  const json& value = *parsed;
  Manifest manifest;
  auto version_text = string_member(value, "version", true);
  if (!version_text) return std::unexpected(version_text.error());
  auto version = casement::SemVer::parse(*version_text);
  if (!version) return fail(ErrorCode::invalid_argument, "the release version `" + *version_text + "` is not a semantic version");
  manifest.version = *version;
  auto notes = string_member(value, "notes", false);
  if (!notes) return std::unexpected(notes.error());
  manifest.notes = *notes;
  auto pub_date = string_member(value, "pub_date", false);
  if (!pub_date) return std::unexpected(pub_date.error());
  manifest.pub_date = *pub_date;

  // With a "platforms" member, every entry must be a valid download, even those for other
  // platforms, and only the map is filled; without it the top level itself must hold "url" and
  // "signature".
  if (auto platforms = value.find("platforms"); platforms != value.end()) {
    if (!platforms->is_object()) return fail(ErrorCode::invalid_argument, "`platforms` of the release manifest is not an object");
    for (auto& [name, entry] : platforms->items()) {
      auto download = read_download(entry);
      if (!download) return std::unexpected(download.error());
      manifest.platforms.emplace(name, *download);
    }
  } else {
    auto download = read_download(value);
    if (!download) return std::unexpected(download.error());
    manifest.download = *download;
  }
  return manifest;
}

}  // namespace

// Absent or null settings give the defaults. Otherwise "endpoints" and "pubkey", where present,
// must be a list of strings and a string.
casement::Result<Settings> parse_settings(const json* settings) {
  Settings parsed;
  if (!settings || settings->is_null()) return parsed;
  if (!settings->is_object()) return fail(ErrorCode::plugin_settings, "the updater's settings must be an object");

  if (auto endpoints = settings->find("endpoints"); endpoints != settings->end()) {
    if (!endpoints->is_array()) return fail(ErrorCode::plugin_settings, "`endpoints` must be a list of URLs");
    for (const auto& endpoint : *endpoints) {
      if (!endpoint.is_string()) return fail(ErrorCode::plugin_settings, "`endpoints` must be a list of URLs");
      parsed.endpoints.push_back(endpoint.get<std::string>());
    }
  }
  if (auto pubkey = settings->find("pubkey"); pubkey != settings->end()) {
    if (!pubkey->is_string()) return fail(ErrorCode::plugin_settings, "`pubkey` must be a string");
    parsed.pubkey = pubkey->get<std::string>();
  }
  // All three flags are read before any is checked, and their errors are reported in this order,
  // so a bad first flag hides a bad later one.
  auto insecure = read_flag(*settings, "dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol");
  auto invalid_certs = read_flag(*settings, "dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs");
  auto invalid_hostnames = read_flag(*settings, "dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames");
  if (!insecure) return std::unexpected(insecure.error());
  if (!invalid_certs) return std::unexpected(invalid_certs.error());
  if (!invalid_hostnames) return std::unexpected(invalid_hostnames.error());
  parsed.dangerous_insecure_transport_protocol = *insecure;
  parsed.dangerous_accept_invalid_certs = *invalid_certs;
  parsed.dangerous_accept_invalid_hostnames = *invalid_hostnames;

  // The windows section is lenient: a non-object section, a non-list installerArgs, non-string
  // arguments and a non-string installMode are skipped silently; only a string installMode outside
  // the three names fails.
  if (auto windows = settings->find("windows"); windows != settings->end() && windows->is_object()) {
    if (const json* args = member(*windows, "installerArgs", "installer-args"); args && args->is_array())
      for (const auto& arg : *args)
        if (arg.is_string()) parsed.windows_installer_args.push_back(arg.get<std::string>());
    if (const json* mode = member(*windows, "installMode", "install-mode"); mode && mode->is_string()) {
      auto text = mode->get<std::string>();
      if (text != "basicUi" && text != "quiet" && text != "passive")
        return fail(ErrorCode::plugin_settings, "`installMode` must be \"basicUi\", \"quiet\" or \"passive\"");
      parsed.windows_install_mode = text;
    }
  }

  // Runs after every other check, so a type error is reported before an insecure endpoint. Each
  // endpoint is checked as written, before any placeholder is filled in.
  if (!parsed.dangerous_insecure_transport_protocol)
    for (const auto& endpoint : parsed.endpoints)
      if (!is_https_url(endpoint)) return fail(ErrorCode::plugin_settings, INSECURE_ENDPOINT_ERROR);
  return parsed;
}

Updater::Updater(Settings settings, casement::SemVer current_version, Options options)
    : m_settings(std::move(settings)), m_current_version(std::move(current_version)), m_options(std::move(options)) {}

std::string Updater::endpoint_url(const std::string& endpoint_template) const {
  std::string url = endpoint_template;
  const std::pair<std::string_view, std::string> values[] = {
      {"current_version", m_current_version.to_string()},
      {"target", std::string(TARGET)},
      {"arch", std::string(ARCH)},
      {"bundle_type", bundle_type()},
  };
  for (const auto& [name, value] : values) {
    replace_all(url, "{{" + std::string(name) + "}}", value);
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return url;
}

namespace {

// One GET of the manifest on the run time's I/O thread; `on_done` gets the reply there.
void fetch(const std::string& url, const Settings& settings, const Options& options,
           std::function<void(casement::Result<Reply>)> on_done) {
  casement::http::Easy easy = casement::http::make_easy();
  std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, "accept: application/json"));
  // Either failure reaches on_done at once on the calling thread, not on the I/O thread.
  if (!easy || !headers) return on_done(fail(ErrorCode::network, "the HTTP client could not be created"));

  // libcurl copies the texts it is given, not the header list or the reply it writes to: those
  // live with the completion until the transfer has ended.
  struct Transfer {
    std::unique_ptr<curl_slist, CurlDeleter> headers;
    Reply reply;
  };
  // The completion captures this shared Transfer, so the header list and the reply that libcurl
  // writes into stay alive until the completion has run.
  auto transfer = std::make_shared<Transfer>(Transfer{std::move(headers), {}});
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, transfer->headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, "casement-updater/" CASEMENT_UPDATER_VERSION);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  // Connecting is bounded only by libcurl's longest accepted value; the check has no time-out.
  if (curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX)) != CURLE_OK)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(INT_MAX / 1000));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer->reply);
  // Without the insecure flag, libcurl itself refuses any non-HTTPS scheme, both for the first
  // request and for each of up to 10 redirects. This comes on top of the endpoint check in
  // parse_settings.
  if (!settings.dangerous_insecure_transport_protocol) {
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (options.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file->c_str());
  if (settings.dangerous_accept_invalid_certs) curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
  if (settings.dangerous_accept_invalid_hostnames) curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);

  casement::http::perform(std::move(easy), [transfer, on_done = std::move(on_done)](CURLcode result, CURL* done) {
    // Checked before the result because cutting the body off makes libcurl report a write error;
    // this gives the size limit as the reason instead.
    if (transfer->reply.too_large)
      return on_done(fail(ErrorCode::network, "the release manifest is larger than " +
                                                  std::to_string(max_manifest_bytes / 1024) + " KiB"));
    if (result != CURLE_OK)
      return on_done(fail(ErrorCode::network, std::string("the update request failed: ") + curl_easy_strerror(result)));
    // The status is read only for a completed transfer, so a 404 reaches judge as a reply rather
    // than as a network error.
    curl_easy_getinfo(done, CURLINFO_RESPONSE_CODE, &transfer->reply.status);
    on_done(std::move(transfer->reply));
  });
}

// What one endpoint's reply means: the check's outcome, or nothing when the reply failed (the
// failure goes to `failure`) and the next endpoint is to be asked.
std::optional<CheckResult> judge(const Reply& reply, const casement::SemVer& current, casement::Error& failure) {
  // A 204 and a version not above the current one both mean no update. Other statuses outside
  // 200–299 and unreadable manifests set `failure` so that the next endpoint is asked. A manifest
  // without this platform's download ends the check with not_found, without asking further.
  if (reply.status == 204) return CheckResult(std::nullopt);
  if (reply.status < 200 || reply.status > 299) {
    failure = {ErrorCode::network, "the update service answered with status " + std::to_string(reply.status)};
    return std::nullopt;
  }
  auto manifest = read_manifest(reply.body);
  if (!manifest) {
    failure = manifest.error();
    return std::nullopt;
  }
  // Only a strictly higher version counts, e.g. a manifest at 1.2.3 with 1.2.3 running gives no
  // update.
  if (!(manifest->version > current)) return CheckResult(std::nullopt);

  Download download;
  if (manifest->download) {
    download = *manifest->download;
  } else {
    // The key is TARGET-ARCH, e.g. "darwin-aarch64"; a top-level download is taken without looking
    // at the platform.
    std::string platform = std::string(TARGET) + "-" + std::string(ARCH);
    auto entry = manifest->platforms.find(platform);
    if (entry == manifest->platforms.end())
      return CheckResult(fail(ErrorCode::not_found, "the release has no download for platform " + platform));
    download = entry->second;
  }
  return CheckResult(Update{manifest->version, current, manifest->notes, manifest->pub_date, download.url, download.signature});
}

// One check: the endpoints asked in turn, each after the previous one failed.
struct CheckRun : std::enable_shared_from_this<CheckRun> {
  std::vector<std::string> urls;
  Settings settings;
  Options options;
  casement::SemVer current;
  std::function<void(CheckResult)> on_done;
  // Index of the endpoint to ask next, advanced before its request starts.
  std::size_t next_url = 0;
  // The most recent endpoint's failure; it is what on_done gets once every endpoint has failed.
  casement::Error failure;

  // Each completion captures a shared pointer to the run, which keeps the run alive between
  // requests after check has returned.
  void ask_next() {
    if (next_url == urls.size()) return on_done(std::unexpected(failure));
    fetch(urls[next_url++], settings, options, [self = shared_from_this()](casement::Result<Reply> reply) {
      if (!reply) {
        self->failure = reply.error();
        return self->ask_next();
      }
      if (auto outcome = judge(*reply, self->current, self->failure)) return self->on_done(std::move(*outcome));
      self->ask_next();
    });
  }
};

}  // namespace

// No endpoints fails at once. Otherwise the templates are all expanded up front, and the run holds
// its own copies of the settings, options and version.
void Updater::check(std::function<void(CheckResult)> on_done) const {
  if (m_settings.endpoints.empty()) return on_done(fail(ErrorCode::plugin_settings, "the updater has no endpoints"));
  auto run = std::make_shared<CheckRun>();
  for (const auto& endpoint : m_settings.endpoints) run->urls.push_back(endpoint_url(endpoint));
  run->settings = m_settings;
  run->options = m_options;
  run->current = m_current_version;
  run->on_done = std::move(on_done);
  run->ask_next();
}

// Judges a reply obtained elsewhere by the same rules as check; a failure that would have moved
// check on to the next endpoint is returned as the error.
CheckResult read_reply(long status, std::string body, const casement::SemVer& current_version) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  casement::Error failure;
  if (auto outcome = judge(reply, current_version, failure)) return std::move(*outcome);
  return std::unexpected(failure);
}

namespace {

// What initialize() leaves with the application for later checks.
struct UpdaterState {
  Settings settings;
  Options options;
};

// The plug-in named "updater": initialize validates its settings and stores them with the options
// under the UpdaterState type, where updater() finds them.
class UpdaterPlugin final : public casement::Plugin {
 public:
  explicit UpdaterPlugin(Options options) : m_options(std::move(options)) {}

  std::string_view name() const override { return "updater"; }

  casement::Result<void> initialize(casement::AppHandle& app, const json* settings) override {
    auto parsed = parse_settings(settings);
    if (!parsed) return std::unexpected(parsed.error());
    app.manage(std::make_shared<UpdaterState>(UpdaterState{std::move(*parsed), m_options}));
    return {};
  }

 private:
  Options m_options;
};

}  // namespace

// Builds a new Updater on each call from the stored state, with the package's version as the
// current version for templates and comparisons. If initialize has not run, it fails with
// not_found.
casement::Result<Updater> updater(const casement::AppHandle& app) {
  auto state = app.state<UpdaterState>();
  if (!state) return fail(ErrorCode::not_found, "the updater plug-in is not registered");
  return Updater(state->settings, app.package_identity().version, state->options);
}

std::unique_ptr<casement::Plugin> plugin(Options options) { return std::make_unique<UpdaterPlugin>(std::move(options)); }

}  // namespace casement_updater
