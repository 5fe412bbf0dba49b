// The updater plug-in and the start-up check against a loopback HTTPS update service.
#include "desktop_lib/log.hpp"
#include "desktop_lib/update_check.hpp"

#include "loopback_server.hpp"

#include <casement/builder.hpp>
#include <casement_updater/updater.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

using casement_updater::Updater;
using nlohmann::json;
using test_support::Answer;
using test_support::LoopbackServer;
using test_support::Request;

namespace {

// The loopback server presents this certificate, and TEST_CA names the same file as trusted, so
// clients built with TEST_CA accept the server.
const std::pair<std::string, std::string> TLS{FIXTURES_DIR "/test-only-cert.pem", FIXTURES_DIR "/test-only-key.pem"};
const casement_updater::Options TEST_CA{FIXTURES_DIR "/test-only-cert.pem"};

// dispatch runs each task at once on the calling thread, so no window or event loop is needed.
class NoWindows final : public casement::Backend {
 public:
  void run(casement::BackendHost&) override {}
  void dispatch(std::function<void()> task) override { task(); }
  std::optional<std::string> window_title(std::string_view) override { return std::nullopt; }
  bool toggle_maximize(std::string_view) override { return false; }
  bool toggle_devtools(std::string_view) override { return false; }
};

// Both the configured and the package version are 1.0.0, the version every check compares against;
// the updater's settings sit under the "updater" plug-in key.
casement::AppContext context_with(json settings) {
  casement::AppContext context;
  context.configuration.version = "1.0.0";
  context.configuration.plugins.emplace("updater", std::move(settings));
  context.package_identity.name = "Lumenvale";
  context.package_identity.version = *casement::SemVer::parse("1.0.0");
  return context;
}

// Plug-in setup errors, such as a refused endpoint, come back as the build's error rather than an
// app.
casement::Result<casement::App> build_app(json settings, casement_updater::Options options = TEST_CA) {
  casement::Builder builder([] { return std::make_unique<NoWindows>(); });
  builder.plugin(casement_updater::plugin(std::move(options)));
  return std::move(builder).build(context_with(std::move(settings)));
}

// The public key is a fixed test value.
json settings_for(const std::string& endpoint) {
  return {{"active", true}, {"dialog", true}, {"endpoints", {endpoint}}, {"pubkey", "RWTtestkeyonly"}};
}

// A release manifest for the running platform.
json manifest(const std::string& version) {
  // The only platform entry is linux-x86_64, the target and arch the placeholder test expects.
  return {{"version", version},
          {"notes", "Fixes"},
          {"pub_date", "2026-01-01T00:00:00Z"},
          {"platforms", {{"linux-x86_64", {{"url", "https://127.0.0.1/x.tar.gz"}, {"signature", "sig"}}}}}};
}

// Runs one check and waits for its outcome; a wait this long means the outcome is lost.
casement_updater::CheckResult check_now(const casement::App& app) {
  auto updater = casement_updater::updater(app.handle());
  EXPECT_TRUE(updater);
  if (!updater) return std::unexpected(updater.error());
  // The promise is shared with the callback so it stays alive even if the wait below gives up
  // first.
  auto outcome = std::make_shared<std::promise<casement_updater::CheckResult>>();
  auto future = outcome->get_future();
  updater->check([outcome](casement_updater::CheckResult result) { outcome->set_value(std::move(result)); });
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    return casement::fail(casement::ErrorCode::internal, "the check never ended");
  return future.get();
}

std::string service_url(const LoopbackServer& server) {
  // The placeholders are left for the updater to fill in; the test server checks the filled path.
  return "https://127.0.0.1:" + std::to_string(server.port()) + "/update/{{target}}/{{arch}}/{{current_version}}";
}

TEST(UpdaterSettings, RefusesAnEndpointThatIsNotHttps) {
  struct Case {
    json settings;
    bool accepted;
  };
  // The scheme check ignores case; settings with no endpoints are accepted; one http endpoint
  // among https ones refuses the whole list; the insecure flag in either spelling allows http, and
  // only when true.
  const Case cases[] = {
      {settings_for("https://updates.test:8090/update/{{target}}/{{arch}}/{{current_version}}"), true},
      {settings_for("HTTPS://updates.test/x"), true},
      {json{{"pubkey", "k"}}, true},
      {settings_for("http://updates.test:8090/update"), false},
      {settings_for("ftp://updates.test/update"), false},
      {settings_for("not a url"), false},
      {json{{"endpoints", {"https://a.test/", "http://b.test/"}}}, false},
      {json{{"endpoints", {"http://a.test/"}}, {"dangerousInsecureTransportProtocol", true}}, true},
      {json{{"endpoints", {"http://a.test/"}}, {"dangerous-insecure-transport-protocol", true}}, true},
      {json{{"endpoints", {"http://a.test/"}}, {"dangerousInsecureTransportProtocol", false}}, false},
  };
  for (const auto& c : cases) {
    auto app = build_app(c.settings);
    EXPECT_EQ(app.has_value(), c.accepted) << c.settings.dump();
    // The message is checked only for cases expected to fail, so an unexpected refusal is reported
    // once above.
    if (!app && !c.accepted) {
      EXPECT_EQ(app.error().message, std::string("failed to initialize plugin `updater`: ") +
                                         casement_updater::INSECURE_ENDPOINT_ERROR);
    }
  }
  // Malformed settings are refused with their own text, never taken as "no endpoint".
  for (json bad : {json{{"endpoints", "https://a.test/"}}, json{{"endpoints", {5}}}, json{{"pubkey", 1}}, json(3),
                   json{{"dangerousInsecureTransportProtocol", "yes"}}})
    EXPECT_FALSE(build_app(bad)) << bad.dump();
}

TEST(Updater, FillsThePlaceholdersInBothSpellings) {
  // An updater made from default options and version 1.0.0, used only to fill templates.
  Updater updater({}, *casement::SemVer::parse("1.0.0"));
  // {{bundle_type}} becomes empty, and a placeholder used twice is filled both times.
  EXPECT_EQ(updater.endpoint_url("https://u.test/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}&t={{target}}"),
            "https://u.test/linux/x86_64/1.0.0?b=&t=linux");
  // Percent-encoded braces are recognised as the same placeholders.
  EXPECT_EQ(updater.endpoint_url("https://u.test/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D"),
            "https://u.test/linux/x86_64/1.0.0");
  // Unknown names and single braces are left as they are.
  EXPECT_EQ(updater.endpoint_url("https://u.test/{{unknown}}/{target}"), "https://u.test/{{unknown}}/{target}");
}

class UpdateCheck : public ::testing::Test {
 protected:
  // Serves `answer` for every request and runs one check of an app built against it.
  casement::Result<std::optional<casement_updater::Update>> check(Answer answer) {
    // The server lives only for this call, so its last request is copied out before it goes away.
    LoopbackServer server([answer](const Request&) { return answer; }, TLS);
    auto app = build_app(settings_for(service_url(server)));
    EXPECT_TRUE(app) << (app ? "" : app.error().message);
    if (!app) return std::unexpected(app.error());
    auto result = check_now(*app);
    m_request = server.last_request();
    return result;
  }
  std::optional<Request> m_request;
};

TEST_F(UpdateCheck, AsksOnceWithTheFilledTemplateAndJsonAccepted) {
  // A 204 reply is success with no update: a value that holds an empty optional.
  auto result = check(Answer(204));
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  ASSERT_TRUE(m_request);
  EXPECT_EQ(m_request->method(), boost::beast::http::verb::get);
  EXPECT_EQ(m_request->target(), "/update/linux/x86_64/1.0.0");
  EXPECT_EQ((*m_request)["accept"], "application/json");
  // Only the prefix of the user agent is fixed; what follows it is not checked.
  EXPECT_EQ((*m_request)["user-agent"].substr(0, 17), "casement-updater/");
}

TEST_F(UpdateCheck, OnlyAStrictlyGreaterVersionIsAnUpdate) {
  // An equal version, a lower one and a pre-release of the running version all report no update.
  for (const char* version : {"1.0.0", "0.9.9", "1.0.0-beta.1"}) {
    auto result = check(Answer(200, manifest(version).dump()));
    ASSERT_TRUE(result) << version << ": " << result.error().message;
    EXPECT_FALSE(*result) << version;
  }
  // Build metadata takes part in the order too, after everything else.
  auto result = check(Answer(200, manifest("1.0.0+build.1").dump()));
  // 1.0.0+build.1 orders above 1.0.0, so it counts as newer.
  ASSERT_TRUE(result && *result);
  result = check(Answer(200, manifest("1.0.1").dump()));
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->version.to_string(), "1.0.1");
  EXPECT_EQ((*result)->download_url, "https://127.0.0.1/x.tar.gz");
  EXPECT_EQ((*result)->notes, "Fixes");

  // A manifest with url and signature at the top level, rather than a platforms map, is accepted
  // too.
  json single = {{"version", "2.0.0"}, {"url", "https://127.0.0.1/y"}, {"signature", "s"}};
  result = check(Answer(200, single.dump()));
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->download_url, "https://127.0.0.1/y");
}

TEST_F(UpdateCheck, FailsOnBadStatusesAndBadManifests) {
  json other_platform = manifest("1.0.1");
  other_platform["platforms"] = {{"windows-x86_64", {{"url", "u"}, {"signature", "s"}}}};
  // A failure status even with a valid body, a 404, a body that is not JSON or is an array,
  // missing url and signature, a version that does not parse or is not a string, a platform entry
  // without a signature, and no entry for this platform each fail the check.
  const Answer answers[] = {
      Answer(500, manifest("1.0.1").dump()),
      Answer(404),
      Answer(200, "not json"),
      Answer(200, "[]"),
      Answer(200, json{{"version", "1.0.1"}}.dump()),
      Answer(200, json{{"version", "latest"}, {"url", "u"}, {"signature", "s"}}.dump()),
      Answer(200, json{{"version", 2}, {"url", "u"}, {"signature", "s"}}.dump()),
      Answer(200, json{{"version", "1.0.1"}, {"platforms", {{"linux-x86_64", {{"url", "u"}}}}}}.dump()),
      Answer(200, other_platform.dump()),
  };
  for (const auto& answer : answers) EXPECT_FALSE(check(answer)) << answer.status << " " << answer.body;
}

TEST_F(UpdateCheck, AReplyLargerThanAnyManifestFailsWithoutBeingReadWhole) {
  // Long release notes still fit: a manifest is a few KB, the limit 256 KiB.
  json noted = manifest("1.0.1");
  // 200 KiB of notes stays under the 256 KiB limit and arrives intact.
  noted["notes"] = std::string(200 * 1024, 'n');
  auto result = check(Answer(200, noted.dump()));
  ASSERT_TRUE(result && *result) << (result ? "no update" : result.error().message);
  EXPECT_EQ((*result)->notes.size(), 200u * 1024);

  noted["notes"] = std::string(300 * 1024, 'n');
  result = check(Answer(200, noted.dump()));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "the release manifest is larger than 256 KiB");
  // A 64 MiB body fails with the same message as a reply just over the limit.
  result = check(Answer(200, std::string(64 << 20, ' ')));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "the release manifest is larger than 256 KiB");

  // Nested past the depth limit, a manifest is no manifest either.
  json deep = manifest("1.0.1");
  // After the opening brace the insert adds a key "x" holding 100000 nested arrays, with a comma
  // so the rest of the manifest stays well-formed JSON.
  result = check(Answer(200, deep.dump().insert(1, R"("x":)" + std::string(100'000, '[') + std::string(100'000, ']') + ",")));
  EXPECT_FALSE(result);
}

TEST_F(UpdateCheck, FailsWhenTheServiceCannotBeReached) {
  std::string url;
  {
    // The server is destroyed at the end of this block, before the check runs against its address.
    LoopbackServer gone([](const Request&) { return Answer(204); }, TLS);
    url = service_url(gone);
  }
  auto app = build_app(settings_for(url));
  ASSERT_TRUE(app);
  EXPECT_FALSE(check_now(*app));

  // An untrusted certificate is a failure too: without the test CA the system store decides.
  LoopbackServer server([](const Request&) { return Answer(200, manifest("1.0.1").dump()); }, TLS);
  // Empty options leave out the test CA, so the test certificate must be refused.
  auto untrusting = build_app(settings_for(service_url(server)), {});
  ASSERT_TRUE(untrusting);
  EXPECT_FALSE(check_now(*untrusting));
}

// The host's task: one info record for an update when a sink listens, nothing otherwise.
class CheckForUpdate : public ::testing::Test {
 protected:
  // The log sink and level are global, so each test puts them back to silent.
  void TearDown() override {
    desktop_lib::log::set_sink({});
    desktop_lib::log::set_max_level(desktop_lib::log::Level::off);
  }
  struct Seen {
    desktop_lib::log::Level level;
    std::string target, module_path, message;
  };
  std::vector<Seen> run_check(const std::string& version, bool listening) {
    std::vector<Seen> seen;
    std::mutex lock;
    // The lock guards seen in case records arrive from a thread other than the test's.
    desktop_lib::log::set_sink([&](const desktop_lib::log::Record& r) {
      std::lock_guard guard(lock);
      seen.push_back({r.level, std::string(r.target), std::string(r.module_path), std::string(r.message)});
    });
    // Only when listening does the level let info records through to the sink.
    desktop_lib::log::set_max_level(listening ? desktop_lib::log::Level::info : desktop_lib::log::Level::off);
    LoopbackServer server([version](const Request&) { return Answer(200, manifest(version).dump()); }, TLS);
    auto app = build_app(settings_for(service_url(server)));
    EXPECT_TRUE(app);
    finish_check(app->handle());
    return seen;
  }
  // Runs the host's task and waits until it has ended.
  static void finish_check(casement::AppHandle app) {
    auto finished = std::make_shared<std::promise<void>>();
    // check_for_update calls the callback once its work has ended; the future waits on that.
    desktop_lib::check_for_update(std::move(app), [finished] { finished->set_value(); });
    EXPECT_EQ(finished->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }
};

TEST_F(CheckForUpdate, LogsOneInfoRecordForANewerRelease) {
  auto seen = run_check("1.0.1", true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].level, desktop_lib::log::Level::info);
  EXPECT_EQ(seen[0].target, "desktop_lib");
  EXPECT_EQ(seen[0].module_path, "desktop_lib");
  EXPECT_EQ(seen[0].message, "Update available: 1.0.1");
  // The running version itself is no update, so nothing is logged.
  EXPECT_TRUE(run_check("1.0.0", true).empty());
}

TEST_F(CheckForUpdate, StaysSilentWithTheHostsOwnSetup) {
  // With no sink or level set, logging is off.
  EXPECT_EQ(desktop_lib::log::max_level(), desktop_lib::log::Level::off);
  EXPECT_TRUE(run_check("1.0.1", false).empty());
  // An application without the updater plug-in is dropped like any other failure.
  auto bare = casement::Builder([] { return std::make_unique<NoWindows>(); }).build(context_with(json::object()));
  ASSERT_TRUE(bare);
  finish_check(bare->handle());
}

}  // namespace
