// A shared handle of a built application: its context and the state its plug-ins keep.
#pragma once

#include <casement/context.hpp>

#include <memory>
#include <typeindex>

namespace casement {

namespace detail {
struct AppCore;
}

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : m_core(std::move(core)) {}

  const AppContext& context() const;
  const PackageIdentity& package_identity() const { return context().package_identity; }

  // State that a plug-in stores while the application is built and reads afterwards.
  template <typename T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(find_state(typeid(T)));
  }
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    store_state(typeid(T), std::move(value));
  }

 private:
  std::shared_ptr<void> find_state(std::type_index type) const;
  void store_state(std::type_index type, std::shared_ptr<void> value);

  std::shared_ptr<detail::AppCore> m_core;
};

}  // namespace casement
