#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "cosforge/src/cos_assert.h"

namespace Cos {

// An intrusive, non-atomic reference count: objects and documents are used by one
// thread at a time. The count is mutable so that read-only holders may share an object.
class RefCountBase {
 public:
  RefCountBase() = default;
  // A copy is a new object: nobody holds it yet.
  RefCountBase(const RefCountBase&) {}
  RefCountBase& operator=(const RefCountBase&) { return *this; }
  virtual ~RefCountBase() = default;

  std::int32_t AddRef() const { return ++count_; }
  std::int32_t Release() const {
    const std::int32_t left = --count_;
    if (left == 0) const_cast<RefCountBase*>(this)->Destroy();
    return left;
  }
  std::int32_t RefCount() const { return count_; }

 protected:
  virtual void Destroy() { delete this; }

 private:
  mutable std::int32_t count_ = 0;
};

// Holds one reference to a RefCountBase object; may be null, but is never dereferenced
// while null.
template <class T>
class RefCPtr {
 public:
  RefCPtr() = default;
  RefCPtr(std::nullptr_t) {}
  RefCPtr(T* object) : m_pt(object) { Acquire(); }
  RefCPtr(const RefCPtr& other) : m_pt(other.m_pt) { Acquire(); }
  RefCPtr(RefCPtr&& other) noexcept : m_pt(std::exchange(other.m_pt, nullptr)) {}
  template <class U>
    requires std::convertible_to<U*, T*>
  RefCPtr(const RefCPtr<U>& other) : m_pt(other.get()) {
    Acquire();
  }
  ~RefCPtr() {
    if (m_pt) m_pt->Release();
  }

  // The new object gains its reference before the old one loses its own, so assigning
  // an object to the pointer that already holds it never frees it.
  RefCPtr& operator=(const RefCPtr& other) {
    RefCPtr(other).swap(*this);
    return *this;
  }
  RefCPtr& operator=(RefCPtr&& other) noexcept {
    RefCPtr(std::move(other)).swap(*this);
    return *this;
  }

  T* operator->() const {
    COS_ASSERT(m_pt);
    return m_pt;
  }
  T& operator*() const {
    COS_ASSERT(m_pt);
    return *m_pt;
  }
  T* get() const { return m_pt; }
  explicit operator bool() const { return m_pt != nullptr; }
  void swap(RefCPtr& other) noexcept { std::swap(m_pt, other.m_pt); }

  template <class U>
  bool operator==(const RefCPtr<U>& other) const {
    return m_pt == other.get();
  }
  bool operator==(std::nullptr_t) const { return m_pt == nullptr; }

 private:
  void Acquire() {
    if (m_pt) m_pt->AddRef();
  }

  T* m_pt = nullptr;
};

}  // namespace Cos
