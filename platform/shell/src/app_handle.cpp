// A handle's access to the shared application state.
#include "casement/app_handle.hpp"

#include "app_core.hpp"

namespace casement {

const AppContext& AppHandle::context() const { return m_core->app_context; }

// Gives null when nothing was stored under the type; state_lock serialises this with store_state.
std::shared_ptr<void> AppHandle::find_state(std::type_index type) const {
  std::lock_guard lock(m_core->state_lock);
  auto found = m_core->states.find(type);
  return found == m_core->states.end() ? nullptr : found->second;
}

void AppHandle::store_state(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(m_core->state_lock);
  // A second store under the same type replaces the earlier value.
  m_core->states[type] = std::move(value);
}

}  // namespace casement
