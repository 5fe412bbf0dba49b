// The dialog plug-in: message dialogs for the page in place of alert and confirm.
#pragma once

#include <casement/plugin.hpp>

#include <memory>

namespace casement_dialog {

// The plug-in named "dialog", to register with the application builder.
std::unique_ptr<casement::Plugin> plugin();

}  // namespace casement_dialog
