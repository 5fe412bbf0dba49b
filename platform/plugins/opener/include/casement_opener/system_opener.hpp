// The system URL opener: hands a text to the desktop's default handler and waits for the launcher.
#pragma once

#include <casement/error.hpp>

#include <functional>
#include <string_view>

namespace casement_opener {

// Gets the outcome once the launcher has ended.
using Opened = std::function<void(casement::Result<void> outcome)>;

// Starts the launcher ("xdg-open" found on PATH) with the text as its one argument, unchanged and
// without a shell, and returns at once; `on_done` gets the outcome when the launcher has ended,
// on the shell's child watch (casement/child_watch.hpp), which holds no worker however long the
// launcher runs, or before this returns when no launcher could be started. Exit status 0 is
// success; a non-zero status fails with "Launcher " + command line + " failed with " + status; a
// launcher that cannot be started fails with the system's message + " (os error " + code + ")".
// Safe to call from any thread.
void open_url(std::string_view url, Opened on_done);

}  // namespace casement_opener
