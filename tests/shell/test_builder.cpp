// Building an application: plug-in settings in registration order, the first refusal, running.
#include "fake_backend.hpp"

#include <casement/builder.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using casement::testing::FakeBackend;
using casement::testing::make_context;

// Shared by every plug-in of one build, so the order in which they were initialized can be checked
// across plug-ins.
struct Seen {
  std::vector<std::string> order;
  std::vector<std::string> settings;  // the member each plug-in got, or "none"
};

class RecordingPlugin final : public casement::Plugin {
 public:
  enum class Behaviour { accept, refuse, throw_error };
  RecordingPlugin(std::string name, Seen& seen, Behaviour behaviour = Behaviour::accept)
      : m_name(std::move(name)), m_seen(seen), m_behaviour(behaviour) {}

  std::string_view name() const override { return m_name; }
  // The call is recorded before the plug-in decides, so one that refuses or throws still appears
  // in the order.
  casement::Result<void> initialize(casement::AppHandle&, const nlohmann::json* settings) override {
    m_seen.order.push_back(m_name);
    // A null pointer means the configuration has no entry under this plug-in's name; dump gives
    // compact JSON that the test compares as text.
    m_seen.settings.push_back(settings ? settings->dump() : "none");
    if (m_behaviour == Behaviour::refuse) return casement::fail(casement::ErrorCode::plugin_settings, "bad endpoint");
    // The build reports the exception as a plugin_settings error that carries this text, as the
    // refusal test shows.
    if (m_behaviour == Behaviour::throw_error) throw std::runtime_error("settings blew up");
    return {};
  }

 private:
  std::string m_name;
  Seen& m_seen;
  Behaviour m_behaviour;
};

casement::Builder fake_builder() {
  return casement::Builder([] { return std::make_unique<FakeBackend>(); });
}

// Settings are looked up by plug-in name, and initialization follows registration order, not the
// order of the configuration.
TEST(Builder, HandsEachPluginItsOwnSettingsInRegistrationOrder) {
  Seen seen;
  auto context = make_context();
  context.configuration.plugins["updater"] = {{"endpoints", {"https://example.test/"}}};
  context.configuration.plugins["shell"] = {{"open", true}};
  auto app = std::move(fake_builder()
                 .plugin(std::make_unique<RecordingPlugin>("opener", seen))
                 .plugin(std::make_unique<RecordingPlugin>("updater", seen))
                 .plugin(std::make_unique<RecordingPlugin>("dialog", seen))
                 .plugin(std::make_unique<RecordingPlugin>("shell", seen)))
                 .build(std::move(context));
  ASSERT_TRUE(app.has_value()) << app.error().message;
  EXPECT_EQ(seen.order, (std::vector<std::string>{"opener", "updater", "dialog", "shell"}));
  EXPECT_EQ(seen.settings,
            (std::vector<std::string>{"none", R"({"endpoints":["https://example.test/"]})", "none", R"({"open":true})"}));
}

// A refusal and an exception end the build alike, and the error names the plug-in in backticks;
// "dialog", registered after it, is never initialized.
TEST(Builder, FirstRefusalStopsTheBuildNamingThePlugin) {
  for (auto behaviour : {RecordingPlugin::Behaviour::refuse, RecordingPlugin::Behaviour::throw_error}) {
    Seen seen;
    auto app = std::move(fake_builder()
                   .plugin(std::make_unique<RecordingPlugin>("opener", seen))
                   .plugin(std::make_unique<RecordingPlugin>("updater", seen, behaviour))
                   .plugin(std::make_unique<RecordingPlugin>("dialog", seen)))
                   .build(make_context());
    ASSERT_FALSE(app.has_value());
    EXPECT_EQ(app.error().code, casement::ErrorCode::plugin_settings);
    EXPECT_NE(app.error().message.find("`updater`"), std::string::npos) << app.error().message;
    const char* text = behaviour == RecordingPlugin::Behaviour::refuse ? "bad endpoint" : "settings blew up";
    EXPECT_NE(app.error().message.find(text), std::string::npos) << app.error().message;
    EXPECT_EQ(seen.order, (std::vector<std::string>{"opener", "updater"}));
  }
}

TEST(Builder, RefusesTwoPluginsOfOneName) {
  Seen seen;
  auto app = std::move(fake_builder()
                 .plugin(std::make_unique<RecordingPlugin>("opener", seen))
                 .plugin(std::make_unique<RecordingPlugin>("opener", seen)))
                 .build(make_context());
  EXPECT_FALSE(app.has_value());
}

// A default-constructed factory makes the build fail with an internal error instead of running
// without a backend.
TEST(Builder, WithoutABackendTheBuildFails) {
  auto app = casement::Builder(casement::BackendFactory{}).build(make_context());
  ASSERT_FALSE(app.has_value());
  EXPECT_EQ(app.error().code, casement::ErrorCode::internal);
}

// The whole run in a child process: ready twice must still run the setup hook once, on the
// thread that called run, and the end of the loop ends the process with status 0.
TEST(AppRunDeathTest, RunsSetupOnceOnTheMainThreadThenExitsWithZero) {
  // Runs inside the child process of EXPECT_EXIT, so the run's exit cannot end the test runner.
  auto run = [] {
    auto backend = std::make_unique<FakeBackend>();
    // Stands in for the event loop: it reports ready twice and returns, which ends the run.
    backend->on_run = [](casement::BackendHost& host) {
      host.on_ready();
      host.on_ready();
    };
    // The factory carries the raw pointer and wraps it in a fresh unique_ptr, so it must be called
    // at most once.
    auto* raw = backend.release();
    int setups = 0;
    int readies = 0;
    const auto main_thread = std::this_thread::get_id();
    auto app = std::move(casement::Builder([raw] { return std::unique_ptr<casement::Backend>(raw); })
                   .setup([&](casement::AppHandle&) -> casement::Result<void> {
                     // Setups on any other thread are not counted, so a setup run off the main
                     // thread would print setups=0.
                     if (std::this_thread::get_id() == main_thread) ++setups;
                     return {};
                   }))
                   .build(make_context());
    if (!app) std::_Exit(3);
    // The exit event prints both counters to stderr, where EXPECT_EXIT matches them; _Exit(3)
    // above keeps a failed build from passing as status 0.
    app->run([&](const casement::AppHandle&, casement::RunEvent event) {
      if (event == casement::RunEvent::ready) ++readies;
      if (event == casement::RunEvent::exit) std::fprintf(stderr, "setups=%d readies=%d\n", setups, readies);
    });
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "setups=1 readies=2");
}

TEST(AppRunDeathTest, AFailedSetupHookEndsTheProcessWith101) {
  auto run = [] {
    auto backend = std::make_unique<FakeBackend>();
    backend->on_run = [](casement::BackendHost& host) { host.on_ready(); };
    auto* raw = backend.release();
    auto app = std::move(casement::Builder([raw] { return std::unique_ptr<casement::Backend>(raw); })
                   .setup([](casement::AppHandle&) -> casement::Result<void> {
                     // A failing setup hook must end the process with status 101 and its message
                     // on stderr.
                     return casement::fail(casement::ErrorCode::internal, "no network");
                   }))
                   .build(make_context());
    if (!app) std::_Exit(3);
    app->run({});
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(101), "no network");
}

}  // namespace
