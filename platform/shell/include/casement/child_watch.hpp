// Waiting for child processes that may run for as long as they like (a launcher whose handler
// stays in the foreground until its window closes) without holding a worker of the run time.
#pragma once

#include <casement/error.hpp>

#include <sys/types.h>

#include <functional>

namespace casement {

// Gets the child's wait status as waitpid gives it, or the system's error when there was none.
using ChildExit = std::function<void(Result<int> wait_status)>;

// Hands `on_exit` the wait status of the child `pid` once it has ended, and returns at once.
// One watch thread of the shell's own (started on first use, never joined) waits for every
// child through a pidfd each; when no pidfd can be had (out of descriptors), a thread of its own
// waits for that child, and when no thread can be had either, the caller waits here. `on_exit`
// runs on the thread that waited and must be short: other children's reports wait behind it.
// Only the children handed in here are reaped, never "any child": the process has children that
// are not the shell's (the web engine's, GLib's). `pid` must be a child of this process that
// nothing else waits for.
void watch_child(pid_t pid, ChildExit on_exit);

}  // namespace casement
