// Prints every entry of the program's embedded asset table: key, compressed and decompressed
// bytes, one entry a line, for the bundle figures of the benchmark run.
#include <casement/asset_table.hpp>
#include <desktop_lib/app_context.hpp>

#include <iostream>

int main() {
  const casement::AssetTable assets = desktop_lib::embedded_assets();
  for (const auto& entry : assets.entries()) {
    const auto bytes = assets.get(entry.key);
    std::cout << entry.key << ' ' << entry.brotli.size() << ' ' << (bytes ? bytes->size() : 0) << '\n';
  }
  return 0;
}
