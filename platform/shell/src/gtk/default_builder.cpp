// The default builder runs on the GTK backend.
#include "casement/builder.hpp"

#include "gtk_backend.hpp"

namespace casement {

Builder::Builder() : Builder([] { return gtk::make_backend(); }) {}

}  // namespace casement
