/*
 * Holds direct objects and references in a deque, so Append and Prepend both work at the ends.
 * Each insertion goes through Insertable, which turns an indirect object into a new reference and
 * lets a direct object join only one container. IsDirty raises the array's own mark when an
 * element changed, and Write clears it after handing each element to the document writer.
 */
#include "cosforge/src/array.h"

#include <ostream>

#include "cosforge/src/doc.h"
#include "cosforge/src/doc_writer.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/objref.h"

namespace Cos {

Array::Array(Doc& document) : Obj(document) {}

RefCPtr<Obj> Array::Clone(Doc& target) const {
  RefCPtr<Obj> copy(new Array(target));
  // Each element is cloned into the target document and then passes Append's rules there.
  for (const RefCPtr<Obj>& element : elements_) copy->Append(element->Clone(target));
  return copy;
}

bool Array::IsShared() const {
  // Held by more than one pointer, or any element is, checked recursively.
  if (RefCount() > 1) return true;
  for (const RefCPtr<Obj>& element : elements_)
    if (element->IsShared()) return true;
  return false;
}

bool Array::IsDirty() const {
  if (DirtyFlag()) return true;
  for (const RefCPtr<Obj>& element : elements_) {
    if (element->IsDirty()) {
      // Keeps the mark on the array, so the next call answers from the flag until Write clears it.
      MarkDirty();
      return true;
    }
  }
  return false;
}

int Array::CompareWithin(const Obj& other, CompareWalk& walk) const {
  const CompareWalk::Guard guard(walk, *this, other);
  const RefCPtr<const Obj> target = other.Deref();
  if (target->Kind() != Kind()) return ThreeWay(Kind(), target->Kind());
  const auto& theirs = static_cast<const Array&>(*target).elements_;
  for (std::size_t i = 0; i < elements_.size() && i < theirs.size(); ++i)
    if (const int order = elements_[i]->CompareWithin(*theirs[i], walk); order != 0) return order;
  // Equal up to the shorter length: the sizes decide, so [1 2] against [1 2 3] orders by 2 against
  // 3.
  return ThreeWay(elements_.size(), theirs.size());
}

void Array::Dump(std::ostream& out) const {
  out << '[';
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (i > 0) out << ' ';
    elements_[i]->Dump(out);
  }
  out << ']';
}

const RefCPtr<Obj>& Array::At(std::uint32_t index) const {
  if (index >= elements_.size()) throw IndexError(Self(), index);
  return elements_[index];
}

RefCPtr<Obj> Array::Insertable(RefCPtr<Obj> object) {
  // Marked first, so even a refused insertion leaves the array dirty.
  MarkDirty();
  if (&object->GetDoc() != &GetDoc()) throw DocMismatchError(Self());
  // The indirect object itself is neither copied nor marked contained, so any number of containers
  // may refer to it.
  if (object->IsIndirect()) return RefCPtr<Obj>(new ObjRef(GetDoc(), object->GetKey()));
  // Holding an object that holds the array would make a cycle that no one frees and
  // that every walk over the array would follow for ever.
  if (object->Holds(*this)) throw ContainSelfError(Self());
  if (object->IsContained()) throw AlreadyContainedError(object);
  object->MarkContained();
  return object;
}

void Array::Append(RefCPtr<Obj> object) { elements_.push_back(Insertable(std::move(object))); }

void Array::Prepend(RefCPtr<Obj> object) { elements_.push_front(Insertable(std::move(object))); }

std::vector<RefCPtr<Obj>> Array::Elements() { return {elements_.begin(), elements_.end()}; }

void Array::Write(DocWriter& writer) {
  writer.BeginArray();
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (i == 0)
      writer.WriteFirstElement(*elements_[i]);
    else
      writer.WriteNextElement(*elements_[i]);
  }
  writer.EndArray();
  MarkClean();
}

std::vector<const Obj*> Array::HeldObjects() const {
  std::vector<const Obj*> held;
  for (const RefCPtr<Obj>& element : elements_) held.push_back(element.get());
  return held;
}

}  // namespace Cos

