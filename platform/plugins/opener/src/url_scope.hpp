// Which addresses the URL opener may open: its global scope's deny and allow lists of "url" patterns.
#pragma once

#include <casement/error.hpp>
#include <casement/permissions.hpp>

#include <optional>
#include <string_view>

namespace casement::opener {

// Deny entries first, then an allow entry whose "url" pattern matches the whole URL; the
// allow entries name no program, so a request that names one is refused.
casement::Result<void> check_url_scope(const casement::ScopeLists& scope, std::string_view url,
                                       std::optional<std::string_view> program);

}  // namespace casement::opener
