// Opens a text with the desktop's default handler through xdg-open, with no shell in between.
#include "casement_opener/system_opener.hpp"

#include <casement/child_watch.hpp>

#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace casement_opener {
namespace {

constexpr const char* LAUNCHER = "xdg-open";

// Each argument quoted, so the text's own blanks and quotes stay readable in a failure report.
std::string render_command_line(std::string_view url) {
  std::string line = "\"" + std::string(LAUNCHER) + "\" \"";
  for (char c : url) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  return line + "\"";
}

std::string render_status(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

casement::Error os_error(int code) {
  return {casement::ErrorCode::io, std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

casement::Result<void> outcome(const std::string& command_line, casement::Result<int> status) {
  if (!status) return std::unexpected(status.error());
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
  return casement::fail(casement::ErrorCode::io, "Launcher " + command_line + " failed with " + render_status(*status));
}

}  // namespace

void open_url(std::string_view url, Opened on_done) {
  // An argument ends at its first NUL: the handler would get another address than the one asked.
  if (url.find('\0') != std::string_view::npos)
    return on_done(casement::fail(casement::ErrorCode::invalid_argument, "The address contains a NUL character"));
  std::string launcher = LAUNCHER;
  std::string argument(url);
  char* argv[] = {launcher.data(), argument.data(), nullptr};

  pid_t pid = 0;
  if (int code = posix_spawnp(&pid, LAUNCHER, nullptr, nullptr, argv, environ); code != 0)
    return on_done(std::unexpected(os_error(code)));

  casement::watch_child(pid, [command_line = render_command_line(url), on_done = std::move(on_done)](casement::Result<int> status) {
    on_done(outcome(command_line, std::move(status)));
  });
}

}  // namespace casement_opener
