// Waiting on HTTP servers without holding anybody else's work: libcurl transfers run on one I/O
// thread of the run time's own, through libcurl's multi interface, never on the pool's workers.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace casement::http {

// libcurl's global set-up, done once for the process before any other use of libcurl.
void init_libcurl();

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// A new easy handle that never raises signals (the I/O thread must not meet SIGALRM) and takes
// a new connection that it closes when done, or null.
Easy make_easy();

// Runs once on the I/O thread when the transfer has ended, with libcurl's result and the handle
// (for curl_easy_getinfo), which is cleaned up when it returns. It must be short and never block:
// every other transfer of the process waits behind it.
using Completion = std::function<void(CURLcode result, CURL* easy)>;

// Hands a configured handle to the I/O thread (started on first use, never joined) and returns
// at once. Whatever the handle's options point to must outlive the transfer: the completion is
// the place to keep it.
void perform(Easy easy, Completion on_done);

// A bound on the connections that one kind of transfer holds open at once in the whole process,
// for requests to servers that may accept a connection and never answer. The I/O thread keeps it:
//  - at most `open` transfers of the cap run at once; one handed in while all run waits;
//  - a place goes to the newest waiting transfer as soon as a running one ends, or as soon as a
//    running one has gone `patience` without ending: that one is ended then, its connection
//    closed; with nobody waiting, a transfer keeps its place for as long as it runs;
//  - at most `waiting` transfers wait: one more ends the one that has waited longest.
// An ended transfer's completion gets CURLE_ABORTED_BY_CALLBACK. No transfer of another cap, or
// of none (the update check's), is ever ended by a cap. A cap outlives every transfer handed
// with it (make it static).
struct ConnectionCap {
  std::size_t open;  // at least 1
  std::size_t waiting;
  std::chrono::milliseconds patience;
};

// As above, under `cap`.
void perform(Easy easy, const ConnectionCap& cap, Completion on_done);

}  // namespace casement::http
