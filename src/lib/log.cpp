// The logging facade's level and its one optional sink.
#include "desktop_lib/log.hpp"

#include <atomic>
#include <memory>
#include <mutex>

namespace desktop_lib::log {
namespace {

// Holds the level in an atomic and the sink behind a locked shared pointer; emit copies the
// pointer under the lock and calls the sink after releasing it, so a sink replaced meanwhile lives
// until its call returns.
std::atomic<Level> g_max_level{Level::off};
std::mutex g_sink_lock;
std::shared_ptr<const Sink> g_sink;

}  // namespace

void set_max_level(Level level) { g_max_level.store(level); }
Level max_level() { return g_max_level.load(); }

void set_sink(Sink sink) {
  // An empty function is stored as null, which emit treats as having no sink.
  auto installed = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(g_sink_lock);
  g_sink = std::move(installed);
}

void emit(Level level, std::string_view target, std::string_view module_path, std::string_view message) {
  if (!enabled(level)) return;
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard lock(g_sink_lock);
    sink = g_sink;
  }
  if (sink) (*sink)(Record{level, target, module_path, message});
}

}  // namespace desktop_lib::log
