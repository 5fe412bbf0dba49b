// The host's hot paths under Google Benchmark: reading the script bundle from the asset table
// (a Brotli decode) beside a plain copy of the same bytes, one permission check, one port query
// as its caller waits for it beside the file's read alone, the serving fallback of a route path
// to the page, and reading the largest bridge message.
#include <benchmark/benchmark.h>

#include <casement/asset_table.hpp>
#include <casement/context.hpp>
#include <casement/permissions.hpp>
#include <desktop_lib/agent_discovery.hpp>
#include <desktop_lib/app_context.hpp>
#include <json_guard/json_guard.hpp>

#include "serving.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <semaphore>
#include <stdexcept>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// The program's own context, built once as the host builds it.
const casement::AppContext& context() {
  static const casement::AppContext built = desktop_lib::build_app_context(desktop_lib::embedded_assets());
  return built;
}

const casement::AssetTable& assets() { return *context().assets; }

std::string script_key() {
  for (const auto& entry : assets().entries())
    if (entry.key.starts_with("/assets/") && entry.key.ends_with(".js")) return std::string(entry.key);
  throw std::runtime_error("the asset table holds no script bundle");
}

void asset_lookup_script(benchmark::State& state) {
  const std::string key = script_key();
  for (auto _ : state) {
    auto bytes = assets().get(key);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(assets().get(key)->size()));
}
BENCHMARK(asset_lookup_script)->Unit(benchmark::kMicrosecond);

void plain_copy_script(benchmark::State& state) {
  const std::vector<std::uint8_t> source = *assets().get(script_key());
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(source);
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(plain_copy_script)->Unit(benchmark::kMicrosecond);

void permission_check(benchmark::State& state) {
  const casement::PermissionTables& tables = context().permission_tables;
  const casement::CallOrigin origin{casement::OriginKind::local, "casement://localhost/devices", "main", "main"};
  if (!tables.check("plugin:opener|open_url", origin)) throw std::runtime_error("open_url is not granted");
  for (auto _ : state) {
    auto grants = tables.check("plugin:opener|open_url", origin);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(permission_check);

// A home whose discovery file names 9002, for as long as it lives: every port query reads it.
class DiscoveryHome {
 public:
  DiscoveryHome() : m_dir(std::filesystem::temp_directory_path() / ("lumenvale-native-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(m_dir / ".lumenvale");
    std::ofstream(m_dir / ".lumenvale" / "credentials.json") << R"({"local_http_port": 9002})";
    ::setenv("HOME", m_dir.c_str(), 1);
    if (desktop_lib::get_agent_port() != 9002) throw std::runtime_error("the discovery file was not read");
  }
  ~DiscoveryHome() { std::filesystem::remove_all(m_dir); }

 private:
  std::filesystem::path m_dir;
};

// What a caller of the port query waits for, from asking to holding the answer: the call handed
// to the discovery reader, the file read there, and the answer back.
void get_agent_port(benchmark::State& state) {
  const DiscoveryHome home;
  std::binary_semaphore answered(0);
  std::uint16_t port = 0;
  for (auto _ : state) {
    desktop_lib::read_agent_port_async([&](std::uint16_t got) {
      port = got;
      answered.release();
    });
    answered.acquire();
  }
  if (port != 9002) throw std::runtime_error("the discovery file was not read");
}
BENCHMARK(get_agent_port)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same file's read and parse alone, on the caller's thread.
void discovery_file_read(benchmark::State& state) {
  const DiscoveryHome home;
  for (auto _ : state) benchmark::DoNotOptimize(desktop_lib::get_agent_port());
}
BENCHMARK(discovery_file_read)->Unit(benchmark::kMicrosecond);

void serving_fallback_route(benchmark::State& state) {
  const casement::SecurityPolicy& policy = context().configuration.security;
  if (casement::serve_asset(assets(), policy, "/devices")->key != "/index.html")
    throw std::runtime_error("a route path is not served the page");
  for (auto _ : state) {
    auto served = casement::serve_asset(assets(), policy, "/devices");
    benchmark::DoNotOptimize(served);
  }
}
BENCHMARK(serving_fallback_route)->Unit(benchmark::kMicrosecond);

// The bridge's worst shape for a reader: one 4 MiB message of empty objects, a million of them,
// read and released within the depth limit beside nlohmann's own unguarded parse of the same text.
const std::string& empty_objects_message() {
  static const std::string text = [] {
    std::string message = R"({"cmd":"get_agent_port","args":[{})";
    while (message.size() + 5 <= 4 * 1024 * 1024) message += ",{}";
    return message + "]}";
  }();
  return text;
}

void guarded_parse_empty_objects(benchmark::State& state) {
  if (!json_guard::parse(empty_objects_message())) throw std::runtime_error("the message was refused");
  for (auto _ : state) {
    auto value = json_guard::parse(empty_objects_message());
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(guarded_parse_empty_objects)->Unit(benchmark::kMillisecond)->Iterations(5);

void plain_parse_empty_objects(benchmark::State& state) {
  for (auto _ : state) {
    auto value = nlohmann::json::parse(empty_objects_message());
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(plain_parse_empty_objects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
