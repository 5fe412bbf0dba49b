// The host's entry point: everything happens in desktop_lib::run, which never returns.
#include "desktop_lib/run.hpp"

#ifdef LUMENVALE_AUTOMATION
#include <casement/automation.hpp>
#include <casement/runtime.hpp>

#include <charconv>
#include <string_view>
#endif

int main(int argc, char** argv) {
#ifdef LUMENVALE_AUTOMATION
  // The test-only build lets a WebDriver session drive its window when asked to, and runs its
  // tasks on as many workers as "--workers=N" says (one shows a worker held by a wait at once).
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "--automation") casement::request_automation();
    constexpr std::string_view workers = "--workers=";
    unsigned count = 0;
    if (argument.starts_with(workers) &&
        std::from_chars(argument.data() + workers.size(), argument.data() + argument.size(), count).ec == std::errc())
      casement::set_worker_count(count);
  }
#else
  // The release program interprets no argument.
  (void)argc;
  (void)argv;
#endif
  desktop_lib::run();
}
