// A bridge message, from the application's own page and from a frame inside it, to its one
// answer: the real permission tables, the four plug-ins, the host's commands and the shell's run
// time, over the headless fake backend. Nothing is launched (the system opener is a stand-in, below) and the agent probe
// meets a port that is held but never listens.
#include "app_core.hpp"
#include "fake_backend.hpp"

#include "desktop_lib/app_context.hpp"
#include "desktop_lib/commands.hpp"

#include <casement/builder.hpp>
#include <casement_dialog/dialog.hpp>
#include <casement_opener/opener.hpp>
#include <casement_opener/system_opener.hpp>
#include <casement_shell/shell.hpp>
#include <casement_updater/updater.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The system opener, replaced at link time: the real one (system_opener.cpp) is the only member
// of the opener's library that defines this, so the linker never takes it. Addresses that end in
// "fail" fail the way a launcher with a bad exit status does.
namespace casement_opener {
casement::Result<void> open_url(std::string_view url) {
  if (url.ends_with("fail")) return casement::fail(casement::ErrorCode::io, "Launcher \"xdg-open\" failed");
  return {};
}
}  // namespace casement_opener

namespace {

constexpr std::string_view own_page = "casement://localhost/index.html";

[[noreturn]] void stop(const char* why) {
  std::fprintf(stderr, "fuzz_bridge: %s\n", why);
  std::abort();
}

struct Host {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket silent{io};  // bound, never listening: every probe is refused
  fs::path home;
  casement::testing::FakeBackend* backend = nullptr;
  std::optional<casement::App> app;
  std::size_t calls = 0;
  std::shared_ptr<std::atomic<std::size_t>> answers = std::make_shared<std::atomic<std::size_t>>(0);
};

Host& host() {
  static Host* instance = [] {
    auto* made = new Host;
    char home[] = "/tmp/fuzz-bridge-XXXXXX";
    if (!::mkdtemp(home)) stop("no temporary folder");
    made->home = home;
    ::setenv("HOME", home, 1);
    made->silent.open(boost::asio::ip::tcp::v4());
    made->silent.bind({boost::asio::ip::make_address("127.0.0.1"), 0});
    fs::create_directories(made->home / ".lumenvale");
    std::ofstream(made->home / ".lumenvale" / "credentials.json")
        << "{\"local_http_port\": " << made->silent.local_endpoint().port() << "}";

    auto backend = std::make_unique<casement::testing::FakeBackend>();
    made->backend = backend.get();
    casement::Builder builder([&backend] { return std::move(backend); });
    builder.plugin(casement_opener::plugin());
    builder.plugin(casement_updater::plugin());
    builder.plugin(casement_dialog::plugin());
    builder.plugin(casement_shell::plugin());
    builder.invoke_handler(desktop_lib::dispatch_command);
    auto built = std::move(builder).build(desktop_lib::build_app_context(desktop_lib::embedded_assets()));
    if (!built) stop("the application did not build");
    made->app.emplace(std::move(*built));
    made->app->core().main_thread = std::this_thread::get_id();
    std::atexit([] { fs::remove_all(host().home); });
    return made;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Host& h = host();
  const std::string_view message(reinterpret_cast<const char*>(data), size);

  // The same message from the page, and from a frame inside it, which carries no page the shell
  // can vouch for and so reaches no command.
  auto answers = h.answers;
  for (const std::string_view page : {own_page, std::string_view()}) {
    ++h.calls;
    const bool foreign = page.empty();
    h.app->core().on_message(page, "main", message, [answers, foreign](bool resolved, std::string text) {
      // Every answer is JSON text the page can read.
      if (nlohmann::json::parse(text, nullptr, false).is_discarded()) stop("an answer is not JSON");
      if (foreign && resolved) stop("a frame's call was answered with success");
      answers->fetch_add(1);
    });
  }
  // Tasks answer from the run time's workers through the main-thread queue.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (answers->load() < h.calls) {
    if (h.backend->pump() == 0) {
      if (std::chrono::steady_clock::now() > deadline) stop("a call was never answered");
      std::this_thread::sleep_for(50us);
    }
  }
  // An answer for an earlier call that came late is a second answer to that call.
  if (answers->load() > h.calls) stop("a call was answered twice");
  return 0;
}
