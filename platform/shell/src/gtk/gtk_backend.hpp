// The GTK 3 + WebKitGTK 4.1 backend: windows, the application scheme and the bridge's transport.
#pragma once

#include "casement/backend.hpp"

#include <memory>

namespace casement::gtk {

std::unique_ptr<Backend> make_backend();

}  // namespace casement::gtk
