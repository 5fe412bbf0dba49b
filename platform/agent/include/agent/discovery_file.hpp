// The discovery file that tells the desktop host which port the agent is on, written
// atomically while the agent runs and removed when it ends.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace agent {

class DiscoveryFile {
 public:
  // $HOME/.lumenvale/credentials.json holding {"local_http_port": port}.
  static std::expected<std::unique_ptr<DiscoveryFile>, std::string> write(const std::filesystem::path& home,
                                                                          std::uint16_t port);
  ~DiscoveryFile();
  DiscoveryFile(const DiscoveryFile&) = delete;
  DiscoveryFile& operator=(const DiscoveryFile&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  DiscoveryFile(std::filesystem::path path, std::string content);
  std::filesystem::path m_path;
  std::string m_content;
};

}  // namespace agent
