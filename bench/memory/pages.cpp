// Prints the memory of a set of processes: the distinct physical pages they map (each page frame
// counted once, however many processes share it) and their summed resident set sizes, in bytes.
// Needs root: without it the kernel reports every frame number as zero.
//
// Usage: lumenvale-pages PID...   ->   "distinct_bytes rss_bytes processes"
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint64_t present_bit = 1ULL << 63;
constexpr std::uint64_t frame_mask = (1ULL << 55) - 1;

struct Region {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Only regions with resident pages are worth reading: the web engine reserves many gigabytes of
// address space that never hold a page.
std::vector<Region> resident_regions(const std::string& pid) {
  std::ifstream smaps("/proc/" + pid + "/smaps");
  std::vector<Region> regions;
  Region current;
  std::string line;
  while (std::getline(smaps, line)) {
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2) {
      current = {begin, end};
      continue;
    }
    unsigned long long kib = 0;
    if (std::sscanf(line.c_str(), "Rss: %llu kB", &kib) == 1 && kib > 0) regions.push_back(current);
  }
  return regions;
}

std::uint64_t rss_bytes(const std::string& pid) {
  std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    unsigned long long kib = 0;
    if (std::sscanf(line.c_str(), "Rss: %llu kB", &kib) == 1) return kib * 1024;
  }
  return 0;
}

bool add_frames(const std::string& pid, std::unordered_set<std::uint64_t>& frames, long page_size) {
  const int fd = ::open(("/proc/" + pid + "/pagemap").c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::vector<std::uint64_t> entries;
  for (const Region& region : resident_regions(pid)) {
    const std::uint64_t first = region.begin / page_size;
    const std::uint64_t count = (region.end - region.begin) / page_size;
    entries.resize(count);
    const auto want = static_cast<ssize_t>(count * sizeof(std::uint64_t));
    if (::pread(fd, entries.data(), want, static_cast<off_t>(first * sizeof(std::uint64_t))) != want) continue;
    for (const std::uint64_t entry : entries)
      if ((entry & present_bit) && (entry & frame_mask)) frames.insert(entry & frame_mask);
  }
  ::close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: lumenvale-pages PID...\n";
    return 2;
  }
  const long page_size = ::sysconf(_SC_PAGESIZE);
  std::unordered_set<std::uint64_t> frames;
  std::uint64_t rss = 0;
  int counted = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string pid = argv[i];
    // A process that ended between listing and reading simply drops out.
    if (!add_frames(pid, frames, page_size)) continue;
    rss += rss_bytes(pid);
    ++counted;
  }
  if (counted > 0 && frames.empty()) {
    std::cerr << "lumenvale-pages: no page frame numbers visible (run as root)\n";
    return 1;
  }
  std::cout << frames.size() * static_cast<std::uint64_t>(page_size) << ' ' << rss << ' ' << counted << '\n';
  return 0;
}
