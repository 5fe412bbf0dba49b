// A small logging facade: records are formed only when the maximum level admits them, and reach
// a sink only when one is installed. By default the level is off and there is no sink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace desktop_lib::log {

enum class Level { off, error, warn, info, debug, trace };

struct Record {
  Level level;
  std::string_view target;
  std::string_view module_path;
  std::string_view message;
};

using Sink = std::function<void(const Record&)>;

void set_max_level(Level level);
Level max_level();

// Installs the sink (an empty one removes it); the sink may be called from any thread.
void set_sink(Sink sink);

inline bool enabled(Level level) { return level != Level::off && level <= max_level(); }

// Hands the record to the sink; callers check enabled() first so that nothing is formed when
// the level is off.
void emit(Level level, std::string_view target, std::string_view module_path, std::string_view message);

}  // namespace desktop_lib::log
