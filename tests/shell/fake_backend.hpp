// A headless backend for the shell's tests: a hand-pumped main-thread queue and one window.
#pragma once

#include <casement/backend.hpp>
#include <casement/context.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace casement::testing {

class FakeBackend final : public Backend {
 public:
  // Runs when the application runs, instead of an event loop.
  std::function<void(BackendHost&)> on_run;

  void run(BackendHost& host) override {
    if (on_run) on_run(host);
  }
  void dispatch(std::function<void()> task) override {
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(task));
  }
  std::optional<std::string> window_title(std::string_view label) override {
    if (label != "main") return std::nullopt;
    return std::string("Lumenvale");
  }
  bool toggle_maximize(std::string_view label) override { return label == "main"; }
  bool toggle_devtools(std::string_view) override { return false; }

  // Runs what other threads queued for the main thread; returns how many ran.
  int pump() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(m_lock);
      tasks.swap(m_queue);
    }
    for (auto& task : tasks) task();
    return static_cast<int>(tasks.size());
  }

 private:
  std::mutex m_lock;
  std::deque<std::function<void()>> m_queue;
};

// A context with one window "main" and the identity the host's page is shown with.
inline AppContext make_context() {
  AppContext context;
  context.configuration.product_name = "Lumenvale";
  context.configuration.version = "1.0.0";
  context.configuration.identifier = "app.lumenvale.desktop";
  WindowSettings window;
  window.title = "Lumenvale";
  context.configuration.windows.push_back(window);
  context.package_identity.name = "Lumenvale";
  context.package_identity.version = *SemVer::parse("1.0.0");
  return context;
}

}  // namespace casement::testing
