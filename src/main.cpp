// The host's entry point: everything happens in desktop_lib::run, which never returns.
#include "desktop_lib/run.hpp"

#ifdef LUMENVALE_AUTOMATION
#include <casement/automation.hpp>

#include <string_view>
#endif

int main(int argc, char** argv) {
#ifdef LUMENVALE_AUTOMATION
  // The test-only build lets a WebDriver session drive its window when asked to.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") casement::request_automation();
  }
#else
  // The release program interprets no argument.
  (void)argc;
  (void)argv;
#endif
  desktop_lib::run();
}
