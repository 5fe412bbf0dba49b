// How the application scheme answers a request path from the asset table.
#pragma once

#include "casement/asset_table.hpp"
#include "casement/context.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace casement {

struct ServedAsset {
  std::string key;  // the entry that answered, e.g. "/index.html"
  std::vector<std::uint8_t> body;
  std::string mime_type;
  std::optional<std::string> csp;  // set for HTML files: the policy extended with the page's hashes
};

// Tries the path, the path + ".html", the path + "/index.html", then "index.html"; nothing
// when even the page is missing.
std::optional<ServedAsset> serve_asset(const AssetTable& assets, const SecurityPolicy& policy,
                                       std::string_view path);

// The configured policy extended with script and style hashes (script-src / style-src, each
// created holding 'self' when missing; nothing added when there is nothing to add).
std::string compose_csp(std::string_view policy, const std::vector<CspHash>& hashes);

std::string mime_type_for(std::string_view key);

}  // namespace casement
