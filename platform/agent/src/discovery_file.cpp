// The discovery file that tells the desktop host which port the agent is on, written
// atomically while the agent runs and removed when it ends.
#include "agent/discovery_file.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace agent {

namespace fs = std::filesystem;

DiscoveryFile::DiscoveryFile(fs::path path, std::string content) : m_path(std::move(path)), m_content(std::move(content)) {}

std::expected<std::unique_ptr<DiscoveryFile>, std::string> DiscoveryFile::write(const fs::path& home,
                                                                                std::uint16_t port) {
  if (home.empty()) return std::unexpected("HOME is not set; cannot write the discovery file");
  const fs::path folder = home / ".lumenvale";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected("cannot create " + folder.string() + ": " + error.message());

  const fs::path target = folder / "credentials.json";
  // A reader never sees a half-written file: write beside it, then rename over it.
  const fs::path temporary = folder / (".credentials.json." + std::to_string(::getpid()) + ".tmp");
  const std::string content = "{\"local_http_port\":" + std::to_string(port) + "}\n";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      return std::unexpected("cannot write " + temporary.string());
    }
  }
  fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return std::unexpected("cannot rename to " + target.string() + ": " + error.message());
  }
  return std::unique_ptr<DiscoveryFile>(new DiscoveryFile(target, content));
}

DiscoveryFile::~DiscoveryFile() {
  // Another agent started later may have written its own port since; that file is not ours.
  std::ifstream in(m_path, std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  in.close();
  if (now.str() != m_content) return;
  std::error_code ignored;
  fs::remove(m_path, ignored);
}

}  // namespace agent
