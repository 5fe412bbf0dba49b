// The host's hot paths under Google Benchmark: reading the script bundle from the asset table
// (a Brotli decode) beside a plain copy of the same bytes, one permission check, one port query
// and the serving fallback of a route path to the page.
#include <benchmark/benchmark.h>

#include <casement/asset_table.hpp>
#include <casement/context.hpp>
#include <casement/permissions.hpp>
#include <desktop_lib/agent_discovery.hpp>
#include <desktop_lib/app_context.hpp>

#include "serving.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <stdexcept>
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

// The port query reads the discovery file on every call, so it runs against a real one.
void get_agent_port(benchmark::State& state) {
  const auto home = std::filesystem::temp_directory_path() / ("lumenvale-native-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / ".lumenvale");
  std::ofstream(home / ".lumenvale" / "credentials.json") << R"({"local_http_port": 9002})";
  ::setenv("HOME", home.c_str(), 1);
  if (desktop_lib::get_agent_port() != 9002) throw std::runtime_error("the discovery file was not read");
  for (auto _ : state) benchmark::DoNotOptimize(desktop_lib::get_agent_port());
  std::filesystem::remove_all(home);
}
BENCHMARK(get_agent_port)->Unit(benchmark::kMicrosecond);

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

}  // namespace

BENCHMARK_MAIN();
