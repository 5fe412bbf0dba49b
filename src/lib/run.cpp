// The host's start-up: the four plug-ins, the dispatcher and the setup hook go into the builder,
// the context is built on a thread of its own with an 8 MiB stack, then the event loop takes over.
#include "desktop_lib/run.hpp"

#include "desktop_lib/app_context.hpp"
#include "desktop_lib/commands.hpp"
#include "desktop_lib/update_check.hpp"

#include <casement/builder.hpp>
#include <casement_dialog/dialog.hpp>
#include <casement_opener/opener.hpp>
#include <casement_shell/shell.hpp>
#include <casement_updater/updater.hpp>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace desktop_lib {

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "create-app-ctx";  // Linux keeps 15 bytes

[[noreturn]] void fatal(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(101);
}

struct ContextWork {
  explicit ContextWork(casement::AssetTable table) : assets(std::move(table)) {}
  casement::AssetTable assets;
  std::optional<casement::AppContext> context;
};

// The thread reports its own failure, so that nothing escapes it and the process never aborts.
[[maybe_unused]] void* build_context(void* data) noexcept {
  auto* work = static_cast<ContextWork*>(data);
  pthread_setname_np(pthread_self(), context_thread_name);
  try {
#ifdef LUMENVALE_FAULT_CONTEXT_THROWS
    throw std::runtime_error("injected failure while building the application context");
#endif
    work->context.emplace(build_app_context(std::move(work->assets)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", context_thread_name, error.what());
  } catch (...) {
    std::fprintf(stderr, "thread '%s' failed with an unknown exception\n", context_thread_name);
  }
  return nullptr;
}

// Starts the thread with the stack size set through its attributes; 0 or the system's error code.
int start_context_thread(pthread_t& thread, ContextWork& work) {
#ifdef LUMENVALE_FAULT_THREAD_REFUSED
  (void)thread;
  (void)work;
  return EAGAIN;
#else
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return error;
  int error = pthread_attr_setstacksize(&attributes, context_stack_size);
  if (!error) error = pthread_create(&thread, &attributes, build_context, &work);
  pthread_attr_destroy(&attributes);
  return error;
#endif
}

}  // namespace

void run() {
  casement::Builder builder;
  builder.plugin(casement_opener::plugin());
  builder.plugin(casement_updater::plugin());
  builder.plugin(casement_dialog::plugin());
  builder.plugin(casement_shell::plugin());
  builder.invoke_handler(dispatch_command);
  builder.setup(start_update_check);

  ContextWork work(embedded_assets());
  pthread_t thread{};
  if (int error = start_context_thread(thread, work)) {
    fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(error)) + " (os error " +
          std::to_string(error) + ")");
  }
  pthread_join(thread, nullptr);
  if (!work.context) fatal("the generated application context failed while it was being created");

  auto app = std::move(builder).build(std::move(*work.context));
  if (!app) fatal("error while running the application: " + app.error().message);
  app->run([](const casement::AppHandle&, casement::RunEvent) {});
}

}  // namespace desktop_lib
