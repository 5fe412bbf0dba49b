// The system URL opener: hands a text to the desktop's default handler and waits for the launcher.
#pragma once

#include <casement/error.hpp>

#include <string_view>

namespace casement_opener {

// Starts the launcher ("xdg-open" found on PATH) with the text as its one argument, unchanged and
// without a shell, and waits for it to end. Exit status 0 is success; a non-zero status fails
// with "Launcher " + command line + " failed with " + status; a launcher that cannot be started
// fails with the system's message + " (os error " + code + ")". Safe to call from any thread.
casement::Result<void> open_url(std::string_view url);

}  // namespace casement_opener
