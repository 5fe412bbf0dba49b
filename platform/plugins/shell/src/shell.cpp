// The shell plug-in. This program grants none of its commands, so it starts nothing: a call that
// got through the permission check would be answered as not found.
#include "casement_shell/shell.hpp"

namespace casement_shell {

namespace {

class ShellPlugin final : public casement::Plugin {
 public:
  std::string_view name() const override { return "shell"; }
};

}  // namespace

std::unique_ptr<casement::Plugin> plugin() { return std::make_unique<ShellPlugin>(); }

}  // namespace casement_shell
