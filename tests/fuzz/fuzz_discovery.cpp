// The discovery file's bytes to the agent's port: whatever the file holds, a port comes back.
#include "desktop_lib/agent_discovery.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path credentials;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A memory-backed folder where there is one: truncating a file on disk costs milliseconds.
  const bool shm = std::filesystem::is_directory("/dev/shm");
  std::string home = shm ? "/dev/shm/fuzz-discovery-XXXXXX" : "/tmp/fuzz-discovery-XXXXXX";
  if (!::mkdtemp(home.data())) std::abort();
  ::setenv("HOME", home.c_str(), 1);
  std::filesystem::create_directories(std::filesystem::path(home) / ".lumenvale");
  credentials = std::filesystem::path(home) / ".lumenvale" / "credentials.json";
  std::atexit([] { std::filesystem::remove_all(credentials.parent_path().parent_path()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(credentials, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)desktop_lib::get_agent_port();
  return 0;
}
