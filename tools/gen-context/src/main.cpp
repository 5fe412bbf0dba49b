// The context generator: reads configuration, capabilities, manifests, package metadata, icon
// and the page's release folder, and writes the context's C++ sources when their content changed.
#include "inputs.hpp"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Printed after every argument error, and on its own when a required option is missing.
constexpr const char* USAGE =
    "usage: gen-context --config FILE --capabilities DIR --manifests DIR [--manifests DIR ...]\n"
    "                   --package FILE --icon FILE --dist DIR --out DIR\n";

// Leaving an unchanged file alone keeps its time stamp, so the build compiles nothing again.
void write_if_changed(const fs::path& file, const std::string& content) {
  {
    // A missing or unreadable file leaves the stream false, so the code skips the comparison and
    // writes the file fresh.
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream current;
      current << in.rdbuf();
      if (current.str() == content) return;
    }
  }
  // The content goes to FILE.tmp first and replaces the target only once it is fully written and
  // closed; a failed write throws before the rename, so the old file stays in place.
  const fs::path temporary = fs::path(file).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    // Checked after close so that a failure while flushing the buffered content is caught too.
    if (!out) throw std::runtime_error(temporary.string() + ": cannot be written");
  }
  fs::rename(temporary, file);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> config, capabilities, package, icon, dist, out;
  std::vector<fs::path> manifests;
  // Every option takes exactly one value, so arguments are consumed in pairs and a trailing option
  // with nothing after it is an error; --manifests may repeat and accumulates, while any other
  // repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "gen-context: " << option << " needs a value\n" << USAGE;
      return 2;
    }
    const fs::path value = argv[++i];
    if (option == "--config") config = value;
    else if (option == "--capabilities") capabilities = value;
    else if (option == "--manifests") manifests.push_back(value);
    else if (option == "--package") package = value;
    else if (option == "--icon") icon = value;
    else if (option == "--dist") dist = value;
    else if (option == "--out") out = value;
    else {
      std::cerr << "gen-context: unknown option " << option << "\n" << USAGE;
      return 2;
    }
  }
  // Exit code 2 marks a usage error; 1 marks a failure while reading inputs or writing outputs.
  if (!config || !capabilities || manifests.empty() || !package || !icon || !dist || !out) {
    std::cerr << USAGE;
    return 2;
  }

  try {
    // All inputs are read and checked before any output is written, so a bad input leaves the
    // previous outputs untouched.
    const auto configuration = gen_context::read_configuration(*config);
    const auto metadata = gen_context::read_package(*package);
    const auto window_icon = gen_context::read_icon(*icon);
    const auto permissions = gen_context::read_permissions(manifests, *capabilities);
    const auto assets = gen_context::read_dist(*dist);

    fs::create_directories(*out);
    write_if_changed(*out / "app_context.cpp",
                     gen_context::emit_context_source(configuration, metadata, window_icon, permissions));
    write_if_changed(*out / "assets.cpp", gen_context::emit_assets_source(assets));

    // Summary totals: two assets with compressed sizes 300 and 700 and original sizes 1000 and
    // 3000 print "2 assets, 1000 of 4000 bytes compressed".
    std::size_t compressed = 0;
    std::size_t decompressed = 0;
    for (const auto& entry : assets.entries) {
      compressed += entry.brotli.size();
      decompressed += entry.size;
    }
    std::cout << "gen-context: " << assets.entries.size() << " assets, " << compressed << " of " << decompressed
              << " bytes compressed; " << permissions.allowed.size() << " allowed commands\n";
    return 0;
  } catch (const gen_context::InputError& error) {
    std::cerr << "gen-context: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "gen-context: " << error.what() << "\n";
  }
  return 1;
}
