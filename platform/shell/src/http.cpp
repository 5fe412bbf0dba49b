// The I/O thread: one libcurl multi handle that drives every transfer of the process, woken
// when a new transfer arrives, otherwise asleep until a socket or one of libcurl's timers needs it.
#include "casement/http.hpp"

#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace casement::http {

namespace {

struct Transfer {
  Easy easy;
  Completion on_done;
};

void finish(Transfer& transfer, CURLcode result) noexcept {
  try {
    if (transfer.on_done) transfer.on_done(result, transfer.easy.get());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "casement: a transfer's completion failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "casement: a transfer's completion failed\n");
  }
}

class IoThread {
 public:
  // Made on first use and never destroyed, like the pool: the process may end mid-transfer.
  static IoThread& instance() {
    static auto* thread = new IoThread();
    return *thread;
  }

  void add(Transfer transfer) {
    {
      std::lock_guard lock(m_lock);
      m_incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(m_multi);
  }

 private:
  IoThread() : m_multi(curl_multi_init()) {
    if (!m_multi) throw std::runtime_error("libcurl could not create its multi handle");
    std::thread([this] { run(); }).detach();
  }

  void run() noexcept {
    // libcurl shortens this wait itself whenever one of its transfers has a timer due sooner.
    constexpr int idle_wait_ms = 60'000;
    std::map<CURL*, Transfer> running;
    for (;;) {
      std::vector<Transfer> incoming;
      {
        std::lock_guard lock(m_lock);
        incoming.swap(m_incoming);
      }
      for (auto& transfer : incoming) {
        CURL* easy = transfer.easy.get();
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
          finish(transfer, CURLE_FAILED_INIT);
          continue;
        }
        running.emplace(easy, std::move(transfer));
      }
      int active = 0;
      curl_multi_perform(m_multi, &active);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message does not survive the handle's removal: read it first.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(m_multi, easy);
        auto done = running.extract(easy);
        if (!done.empty()) finish(done.mapped(), result);
      }
      curl_multi_poll(m_multi, nullptr, 0, idle_wait_ms, nullptr);
    }
  }

  CURLM* m_multi;
  std::mutex m_lock;
  std::vector<Transfer> m_incoming;
};

}  // namespace

void init_libcurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Easy make_easy() {
  init_libcurl();
  Easy easy(curl_easy_init());
  if (!easy) return easy;
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  // A connection of its own for every transfer, as when each ran its own handle: the multi
  // handle would otherwise keep connections open and hand them to later transfers.
  curl_easy_setopt(easy.get(), CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_FORBID_REUSE, 1L);
  return easy;
}

void perform(Easy easy, Completion on_done) {
  init_libcurl();
  IoThread::instance().add(Transfer{std::move(easy), std::move(on_done)});
}

}  // namespace casement::http
