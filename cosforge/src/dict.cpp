/*
 * Keeps each entry reachable two ways: through a list in the order keys were last set, which Dump,
 * Write and Entries follow, and through a sorted map from key to the entry's list position, used
 * for lookups and comparison. List positions stay valid when entries move, so Set can move an
 * entry to the end with splice without touching the map. Clone and the two Merge functions copy
 * each value into this document through Set.
 */
#include "cosforge/src/dict.h"

#include <ostream>

#include "cosforge/src/cosconv.h"
#include "cosforge/src/doc_writer.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/literal.h"

namespace Cos {
DictBase::DictBase(Doc& document) : Obj(document) {}

RefCPtr<Obj> DictBase::Clone(Doc& target) const {
  RefCPtr<Obj> copy(new DictBase(target));
  // The copy's values are clones in the target document, in this dictionary's order.
  copy->MergeAll(*this);
  return copy;
}

bool DictBase::IsShared() const {
  if (RefCount() > 1) return true;
  for (const DictEntry& entry : order_)
    if (entry.second->IsShared()) return true;
  return false;
}

bool DictBase::IsDirty() const {
  // Unlike Array, a changed value does not set this dictionary's mark, so each call walks the
  // values again.
  if (DirtyFlag()) return true;
  for (const DictEntry& entry : order_)
    if (entry.second->IsDirty()) return true;
  return false;
}

int DictBase::CompareWithin(const Obj& other, CompareWalk& walk) const {
  const CompareWalk::Guard guard(walk, *this, other);
  const RefCPtr<const Obj> target = other.Deref();
  if (target->Kind() != Kind()) return ThreeWay(Kind(), target->Kind());
  const std::vector<const DictEntry*> mine = PresentInKeyOrder();
  // Key order ignores the set order, so the same entries set in different orders compare equal; a
  // null value is skipped as absent.
  const std::vector<const DictEntry*> theirs = static_cast<const DictBase&>(*target).PresentInKeyOrder();
  for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
    if (const int keys = ThreeWay(mine[i]->first, theirs[i]->first); keys != 0) return keys;
    if (const int values = mine[i]->second->CompareWithin(*theirs[i]->second, walk); values != 0)
      return values;
  }
  return ThreeWay(mine.size(), theirs.size());
}

std::vector<const DictEntry*> DictBase::PresentInKeyOrder() const {
  std::vector<const DictEntry*> present;
  for (const auto& [key, entry] : by_key_)
    if (!entry->second->IsNull()) present.push_back(&*entry);
  return present;
}

RefCPtr<DictBase> DictBase::GetDict() { return RefCPtr<DictBase>(this); }
RefCPtr<const DictBase> DictBase::GetDict() const { return RefCPtr<const DictBase>(this); }

void DictBase::Dump(std::ostream& out) const {
  out << "<<";
  bool first = true;
  for (const DictEntry& entry : order_) {
    if (!first) out << ' ';
    first = false;
    WriteName(out, entry.first);
    out << ' ';
    entry.second->Dump(out);
  }
  out << ">>";
}

RefCPtr<Obj> DictBase::Get(std::string_view key) const {
  const auto found = by_key_.find(key);
  // A new null on each call; setting it changes nothing here.
  if (found == by_key_.end()) return RefCPtr<Obj>(new Null(GetDoc()));
  return found->second->second;
}

bool DictBase::Has(std::string_view key) const { return by_key_.find(key) != by_key_.end(); }

std::uint32_t DictBase::MergeAll(const Obj& dict) {
  std::uint32_t count = 0;
  for (const auto& [key, value] : dict.Entries()) {
    Set(key, value->Clone(GetDoc()));
    // Every entry counts, including those that replaced an existing key.
    ++count;
  }
  return count;
}

std::uint32_t DictBase::MergeMissing(const Obj& dict) {
  std::uint32_t count = 0;
  for (const auto& [key, value] : dict.Entries()) {
    const RefCPtr<Obj> mine = Get(key);
    // Only an absent key (read as a new null) or a direct null is replaced; an indirect value is
    // kept whatever it is.
    if (mine->IsIndirect() || !mine->IsNull()) continue;
    Set(key, value->Clone(GetDoc()));
    ++count;
  }
  return count;
}

void DictBase::Set(std::string_view key, RefCPtr<Obj> value) {
  MarkDirty();
  if (value->Holds(*this)) throw ContainSelfError(Self());
  const auto found = by_key_.find(key);
  if (found != by_key_.end()) {
    found->second->second = std::move(value);
    // Example: after setting A, then B, then A again, the order is B, A.
    order_.splice(order_.end(), order_, found->second);
    return;
  }
  order_.emplace_back(std::string(key), std::move(value));
  by_key_.emplace(std::string(key), std::prev(order_.end()));
}

std::vector<DictEntry> DictBase::Entries() const { return {order_.begin(), order_.end()}; }

std::vector<RefCPtr<Obj>> DictBase::Elements() {
  std::vector<RefCPtr<Obj>> values;
  for (const DictEntry& entry : order_) values.push_back(entry.second);
  return values;
}

void DictBase::Write(DocWriter& writer) {
  writer.BeginDict();
  bool first = true;
  for (const DictEntry& entry : order_) {
    // Keys are written as escaped names, "/" included.
    const std::string key_text = NameText(entry.first);
    if (first)
      writer.WriteFirstEntry(key_text, *entry.second);
    else
      writer.WriteNextEntry(key_text, *entry.second);
    first = false;
  }
  writer.EndDict();
  MarkClean();
}

std::vector<const Obj*> DictBase::HeldObjects() const {
  std::vector<const Obj*> held;
  for (const DictEntry& entry : order_) held.push_back(entry.second.get());
  return held;
}

}  // namespace Cos
