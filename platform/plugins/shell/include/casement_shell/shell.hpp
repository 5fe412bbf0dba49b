// The shell plug-in: starting programs and opening paths for the page, when a capability grants it.
#pragma once

#include <casement/plugin.hpp>

#include <memory>

namespace casement_shell {

// The plug-in named "shell", to register with the application builder.
std::unique_ptr<casement::Plugin> plugin();

}  // namespace casement_shell
