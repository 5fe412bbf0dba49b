// A request path of the application scheme to what it serves: an embedded file, the page as the
// fallback of every route, and the page's security policy on each HTML answer.
#include "desktop_lib/app_context.hpp"
#include "serving.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

const casement::AppContext& context() {
  static const casement::AppContext built = desktop_lib::build_app_context(desktop_lib::embedded_assets());
  return built;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto& app = context();
  auto served = casement::serve_asset(*app.assets, app.configuration.security, path);
  // The page is embedded, so every path gets an answer.
  require(served.has_value());
  require(!served->body.empty() && served->key.starts_with('/'));
  require(served->csp.has_value() == served->key.ends_with(".html"));
  return 0;
}
