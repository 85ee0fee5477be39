/*
 * Implements the behaviour shared by all objects. The default accessor for each kind throws the
 * matching error naming the object, so a kind supports an operation only by overriding it. Keys
 * and offsets exist only for indirect objects. Holds searches the objects held under this one for
 * a target. CompareWalk's guard records the pairs under comparison, so a loop is reported instead
 * of recursing forever.
 */
#include "cosforge/src/obj.h"

#include <sstream>
#include <unordered_set>

#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/errors.h"

namespace Cos {

Obj::Obj(Doc& document) : document_(&document) {}

Obj::~Obj() = default;

RefCPtr<Obj> Obj::Self() { return RefCPtr<Obj>(this); }
RefCPtr<const Obj> Obj::Self() const { return RefCPtr<const Obj>(this); }

// The copy belongs to the same document as the original.
RefCPtr<Obj> Obj::Duplicate() const { return Clone(GetDoc()); }

int Obj::Compare(const Obj& other) const {
  CompareWalk walk;
  return CompareWithin(other, walk);
}

RefCPtr<const Obj> Obj::Deref() const { return Self(); }
RefCPtr<Obj> Obj::Deref() { return Self(); }

std::uint32_t Obj::GetOffset() const {
  // Only indirect objects have an offset; reading or setting one on a direct object throws
  // NoOffsetError.
  if (!IsIndirect()) throw NoOffsetError(Self());
  return offset_;
}

void Obj::SetOffset(std::uint32_t offset) {
  if (!IsIndirect()) throw NoOffsetError(Self());
  offset_ = offset;
}

RefCPtr<DictBase> Obj::GetDict() { throw NoDictError(Self()); }
RefCPtr<const DictBase> Obj::GetDict() const { throw NoDictError(Self()); }
std::int32_t Obj::GetInteger() const { throw NotIntegerError(Self()); }
double Obj::GetDouble() const { throw NotDoubleError(Self()); }
std::string Obj::GetString() const { throw NotStringError(Self()); }
std::string Obj::GetName() const { throw NotNameError(Self()); }

std::string Obj::DumpText() const {
  std::ostringstream out;
  Dump(out);
  return out.str();
}

RefCPtr<Obj> Obj::Get(std::uint32_t) const { throw NotArrayError(Self()); }
const RefCPtr<Obj>& Obj::At(std::uint32_t) const { throw NotArrayError(Self()); }
void Obj::Append(RefCPtr<Obj>) { throw NotArrayError(Self()); }
void Obj::Prepend(RefCPtr<Obj>) { throw NotArrayError(Self()); }

RefCPtr<Obj> Obj::Get(std::string_view) const { throw NotDictError(Self()); }
bool Obj::Has(std::string_view) const { throw NotDictError(Self()); }
std::uint32_t Obj::MergeAll(const Obj&) { throw NotDictError(Self()); }
std::uint32_t Obj::MergeMissing(const Obj&) { throw NotDictError(Self()); }
void Obj::Set(std::string_view, RefCPtr<Obj>) { throw NotDictError(Self()); }
std::vector<DictEntry> Obj::Entries() const { throw NotDictError(Self()); }

// A single object that is not an array counts as its own only element.
std::vector<RefCPtr<Obj>> Obj::Elements() { return {Self()}; }

void Obj::SetReaderFactory(std::unique_ptr<ReaderFactory>) { throw NotStreamError(Self()); }
const ReaderFactory& Obj::GetReaderFactory() const { throw NotStreamError(Self()); }

ObjKey Obj::GetKey() const {
  if (!IsIndirect()) throw IndirectError(Self());
  return key_;
}

bool Obj::Holds(const Obj& target) const {
  std::vector<const Obj*> pending{this};
  std::unordered_set<const Obj*> seen;
  while (!pending.empty()) {
    const Obj* const object = pending.back();
    pending.pop_back();
    if (object == &target) return true;
    // Each object is expanded only once, so shared children or a cycle of held objects can't make
    // the walk loop forever.
    if (!seen.insert(object).second) continue;
    for (const Obj* held : object->HeldObjects()) pending.push_back(held);
  }
  return false;
}

CompareWalk::Guard::Guard(CompareWalk& walk, const Obj& self, const Obj& other)
    : walk_(walk), pair_(&self, &other) {
  // Meeting a pair that is already open means this comparison has come back to itself, so
  // ContainSelfError names `self`.
  if (!walk_.open_.insert(pair_).second) throw ContainSelfError(RefCPtr<const Obj>(&self));
}

// The pair is closed on every exit, including a throw, so the same pair may be compared again in
// another branch.
CompareWalk::Guard::~Guard() { walk_.open_.erase(pair_); }

}  // namespace Cos
