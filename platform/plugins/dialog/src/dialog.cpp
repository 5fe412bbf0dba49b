// The dialog plug-in. No capability of this program grants its commands, so a call that reached
// it would only be answered as not found; what it contributes is the page script.
#include "casement_dialog/dialog.hpp"

#include <string>

namespace casement_dialog {

namespace scripts {
extern const std::string_view dialog_js;
}  // namespace scripts

namespace {

class DialogPlugin final : public casement::Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  std::vector<std::string> page_scripts() const override { return {std::string(scripts::dialog_js)}; }
};

}  // namespace

std::unique_ptr<casement::Plugin> plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace casement_dialog
