#pragma once

#include <deque>

#include "cosforge/src/obj.h"

namespace Cos {

class Array : public Obj {
 public:
  explicit Array(Doc& document);

  RefCPtr<Obj> Clone(Doc& target) const override;
  bool IsShared() const override;
  // Dirty when any element is; the array then keeps the mark itself.
  bool IsDirty() const override;
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;
  bool IsArray() const override { return true; }
  void Dump(std::ostream& out) const override;
  bool IsEmpty() const override { return elements_.empty(); }
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(elements_.size()); }
  RefCPtr<Obj> Get(std::uint32_t index) const override { return At(index); }
  const RefCPtr<Obj>& At(std::uint32_t index) const override;
  // An indirect object is stored as a reference to it; a direct one may have only one
  // container, and none may hold the array itself.
  void Append(RefCPtr<Obj> object) override;
  void Prepend(RefCPtr<Obj> object) override;
  std::vector<RefCPtr<Obj>> Elements() override;
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::Array; }

 protected:
  std::vector<const Obj*> HeldObjects() const override;

 private:
  // What the insertion rules store for `object`.
  RefCPtr<Obj> Insertable(RefCPtr<Obj> object);

  std::deque<RefCPtr<Obj>> elements_;
};

}  // namespace Cos
