// The URL-opener plug-in: opens addresses its scope allows in the desktop's default handler.
#pragma once

#include <casement/plugin.hpp>

#include <memory>

namespace casement_opener {

struct Options {
  // Turns clicks on links that would open a new window into open_url calls.
  bool link_click_script = true;
};

// The plug-in named "opener", to register with the application builder.
std::unique_ptr<casement::Plugin> plugin(Options options = {});

}  // namespace casement_opener
