// Test stand-in for the shell's run time: every task on a detached thread of its own.
#include <casement/runtime.hpp>

#include <thread>

namespace casement {
void spawn(std::function<void()> task) { std::thread(std::move(task)).detach(); }
}  // namespace casement
