// Finds the local agent's port in its discovery file, falling back to the default on any doubt.
#include "desktop_lib/agent_discovery.hpp"

#include "desktop_lib/discovery_reader.hpp"

#include <json_guard/json_guard.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop_lib {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  auto at = reinterpret_cast<const unsigned char*>(text.data());
  auto end = at + text.size();
  while (at < end) {
    unsigned char lead = *at;
    if (lead < 0x80) {
      ++at;
      continue;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end - at < length) return false;
    if (at[1] < low || at[1] > high) return false;
    for (int i = 2; i < length; ++i)
      if (at[i] < 0x80 || at[i] > 0xBF) return false;
    at += length;
  }
  return true;
}

std::string discovery_path() {
  const char* home = std::getenv("HOME");
  std::string_view prefix = home ? home : "";
  if (!is_valid_utf8(prefix)) prefix = "";
  return std::string(prefix) + "/.lumenvale/credentials.json";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// The agent writes a few hundred bytes. Anything past this is not its file, and the read stops
// there: every port query waits for one read at a time, and a huge file (or one of /proc's
// endless ones, which claim a size of 0) must cost each read no more than this many bytes.
constexpr std::size_t max_discovery_bytes = 64 * 1024;

// Only a regular file is read: opening a FIFO without O_NONBLOCK, or reading a device, could
// hold the reading thread for ever, and every later query would get the default port.
std::optional<std::string> read_regular_file(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (info.st_size > static_cast<off_t>(max_discovery_bytes)) return std::nullopt;

  std::string text;
  char buffer[16384];
  for (;;) {
    // Never asks for more than one byte past the limit, which tells a file at the limit from a
    // longer one.
    const std::size_t wanted = std::min(sizeof buffer, max_discovery_bytes + 1 - text.size());
    ssize_t count = ::read(file.get(), buffer, wanted);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(count));
    if (text.size() > max_discovery_bytes) return std::nullopt;
  }
}

std::uint16_t port_from_text(const std::string& text) {
  // The JSON reader would skip a byte-order mark silently; JSON text holds none.
  if (text.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(text)) return DEFAULT_AGENT_PORT;
  auto value = json_guard::parse(text);
  if (!value || !value->is_object()) return DEFAULT_AGENT_PORT;
  auto member = value->find("local_http_port");
  if (member == value->end()) return DEFAULT_AGENT_PORT;
  // Only digits give an unsigned integer: -0, 8080.0 and 8.08e3 are signed or floating.
  if (!member->is_number_unsigned()) return DEFAULT_AGENT_PORT;
  auto port = member->get<std::uint64_t>();
  return port <= 65535 ? static_cast<std::uint16_t>(port) : DEFAULT_AGENT_PORT;
}

std::uint16_t port_in_file(const std::string& path) {
  try {
    auto text = read_regular_file(path);
    return text ? port_from_text(*text) : DEFAULT_AGENT_PORT;
  } catch (...) {
    // Out of memory on a huge file, or anything else the reader throws: the default, silently.
    return DEFAULT_AGENT_PORT;
  }
}

}  // namespace

std::uint16_t get_agent_port() { return port_in_file(discovery_path()); }

void read_agent_port_async(OnPort on_port) {
  // A local file answers within milliseconds; whatever the file system does, the page has a port
  // within two seconds of asking: 1.9 s of patience, and the rest for the bridge's answer to reach
  // it. Made once and never destroyed: a read may outlive everything else, the process's end
  // included.
  DiscoveryReader* reader = nullptr;
  try {
    static DiscoveryReader* const shared = [] {
      auto* made = new DiscoveryReader([] { return port_in_file(discovery_path()); }, std::chrono::milliseconds(1900));
      made->start();
      return made;
    }();
    reader = shared;
  } catch (...) {
    return on_port(DEFAULT_AGENT_PORT);  // no thread to be had; the next call tries again
  }
  reader->ask(std::move(on_port));
}

}  // namespace desktop_lib
