// Owning references to GObjects, so that no early return can skip an unref.
#pragma once

#include <glib-object.h>

#include <utility>

namespace casement::gtk {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Adopts a reference that the caller owns (a "transfer full" result).
  explicit GObjectPtr(T* adopted) : m_object(adopted) {}
  GObjectPtr(const GObjectPtr& other) : m_object(other.m_object) {
    if (m_object) g_object_ref(m_object);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~GObjectPtr() {
    if (m_object) g_object_unref(m_object);
  }

  // Takes a new reference to an object the caller only borrows ("transfer none").
  static GObjectPtr ref(T* borrowed) { return GObjectPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr); }

  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};

}  // namespace casement::gtk
