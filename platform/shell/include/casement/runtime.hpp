// The shell's asynchronous run time: detached tasks on a pool with one worker per processor.
#pragma once

#include <functional>

namespace casement {

// Starts the task on a worker and returns at once; the pool is created on first use and
// never joined, so the process may end while tasks still run. Tasks are short, or wait only
// for a local file or a launcher: waits on a network belong to casement/http.hpp.
void spawn(std::function<void()> task);

// The number of workers the pool is created with, one per processor unless set (to at least
// one) before the pool's first use; tests run with a single worker. Later calls change nothing.
void set_worker_count(unsigned count);

}  // namespace casement
