// The shell's asynchronous run time: detached tasks on a pool with one worker per processor.
#pragma once

#include <functional>

namespace casement {

// Starts the task on a worker and returns at once; the pool is created on first use and
// never joined, so the process may end while tasks still run.
void spawn(std::function<void()> task);

}  // namespace casement
