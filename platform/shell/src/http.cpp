// The I/O thread: one libcurl multi handle that drives every transfer of the process, woken
// when a new transfer arrives, otherwise asleep until a socket or one of libcurl's timers needs it.
// It alone starts, ends and counts transfers, so a connection cap holds at every moment: a
// transfer ended for another's place is closed before that one connects.
#include "casement/http.hpp"

#include "cap_queue.hpp"

#include <algorithm>
#include <chrono>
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
  const ConnectionCap* cap = nullptr;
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

  using Clock = std::chrono::steady_clock;

  void run() noexcept {
    // libcurl shortens this wait itself whenever one of its transfers has a timer due sooner.
    constexpr auto idle_wait = std::chrono::milliseconds(60'000);
    for (;;) {
      std::vector<Transfer> incoming;
      {
        std::lock_guard lock(m_lock);
        incoming.swap(m_incoming);
      }
      for (auto& transfer : incoming) hand_in(std::move(transfer));
      tick_caps();
      int active = 0;
      curl_multi_perform(m_multi, &active);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message does not survive the handle's removal: read it first.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        end(easy, result);
      }
      auto wait = idle_wait;
      for (const auto& [cap, queue] : m_caps) {
        if (auto due = queue.next_tick())
          wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(*due - Clock::now(), Clock::duration::zero())));
      }
      curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  void hand_in(Transfer transfer) {
    CURL* easy = transfer.easy.get();
    const ConnectionCap* cap = transfer.cap;
    if (!cap) {
      start(std::move(transfer));
      return;
    }
    m_waiting.emplace(easy, std::move(transfer));
    follow(cap, queue_of(cap).add(easy, Clock::now()));
  }

  void tick_caps() {
    for (auto& [cap, queue] : m_caps) {
      if (queue.next_tick()) follow(cap, queue.tick(Clock::now()));
    }
  }

  CapQueue<CURL*>& queue_of(const ConnectionCap* cap) { return m_caps.try_emplace(cap, *cap).first->second; }

  void follow(const ConnectionCap* cap, const CapQueue<CURL*>::Moves& moves) {
    for (CURL* easy : moves.end) {
      if (auto waited = m_waiting.extract(easy); !waited.empty()) {
        finish(waited.mapped(), CURLE_ABORTED_BY_CALLBACK);
      } else {
        close(easy, CURLE_ABORTED_BY_CALLBACK);  // its cap has let it go already
      }
    }
    for (CURL* easy : moves.start) {
      auto waited = m_waiting.extract(easy);
      if (!waited.empty() && !start(std::move(waited.mapped()))) follow(cap, queue_of(cap).finished(easy, Clock::now()));
    }
  }

  // Runs the transfer now; false when libcurl refused it, which its completion has been told.
  bool start(Transfer transfer) {
    CURL* easy = transfer.easy.get();
    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
      finish(transfer, CURLE_FAILED_INIT);
      return false;
    }
    m_running.emplace(easy, std::move(transfer));
    return true;
  }

  // A running transfer has ended, by itself or by libcurl's refusal: its place may go to another.
  void end(CURL* easy, CURLcode result) {
    if (const ConnectionCap* cap = close(easy, result)) follow(cap, queue_of(cap).finished(easy, Clock::now()));
  }

  // Removing a handle whose transfer has not ended closes its connection (none is ever reused).
  // Gives the transfer's cap, if it had one.
  const ConnectionCap* close(CURL* easy, CURLcode result) {
    curl_multi_remove_handle(m_multi, easy);
    auto done = m_running.extract(easy);
    if (done.empty()) return nullptr;
    finish(done.mapped(), result);
    return done.mapped().cap;
  }

  CURLM* m_multi;
  std::mutex m_lock;
  std::vector<Transfer> m_incoming;
  // The I/O thread's own: the transfers libcurl runs, those waiting for a place under their cap,
  // and each cap's queue.
  std::map<CURL*, Transfer> m_running;
  std::map<CURL*, Transfer> m_waiting;
  std::map<const ConnectionCap*, CapQueue<CURL*>> m_caps;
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

void perform(Easy easy, const ConnectionCap& cap, Completion on_done) {
  init_libcurl();
  IoThread::instance().add(Transfer{std::move(easy), std::move(on_done), &cap});
}

}  // namespace casement::http
