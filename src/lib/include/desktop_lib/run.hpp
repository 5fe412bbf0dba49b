// The host's start-up: registers the plug-ins, builds the context and the application, runs it.
#pragma once

namespace desktop_lib {

[[noreturn]] void run();

}  // namespace desktop_lib
