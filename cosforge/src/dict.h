#pragma once

#include <list>
#include <map>
#include <string>

#include "cosforge/src/obj.h"

namespace Cos {

// A dictionary: keys are the names' bytes without "/". Entries are found by key and
// written in the order in which they were last set.
class DictBase : public Obj {
 public:
  explicit DictBase(Doc& document);

  RefCPtr<Obj> Clone(Doc& target) const override;
  bool IsShared() const override;
  bool IsDirty() const override;
  // Entries whose value is null count as absent.
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;
  bool IsDict() const override { return true; }
  RefCPtr<DictBase> GetDict() override;
  RefCPtr<const DictBase> GetDict() const override;
  void Dump(std::ostream& out) const override;
  bool IsEmpty() const override { return order_.empty(); }
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(order_.size()); }
  // The value, or a new null of this document when the key is absent.
  RefCPtr<Obj> Get(std::string_view key) const override;
  bool Has(std::string_view key) const override;
  std::uint32_t MergeAll(const Obj& dict) override;
  // Sets only the keys that are absent here or hold a direct null.
  std::uint32_t MergeMissing(const Obj& dict) override;
  // Stores the value as it is (an indirect value is not turned into a reference);
  // a key set again moves to the end of the order. A value that holds this dictionary
  // is refused: the cycle would never be freed and no walk over it would end.
  void Set(std::string_view key, RefCPtr<Obj> value) override;
  std::vector<DictEntry> Entries() const override;
  std::vector<RefCPtr<Obj>> Elements() override;
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::DictBase; }

 protected:
  std::vector<const Obj*> HeldObjects() const override;

 private:
  using EntryList = std::list<DictEntry>;

  // The entries whose value is not null, in key order.
  std::vector<const DictEntry*> PresentInKeyOrder() const;

  EntryList order_;
  std::map<std::string, EntryList::iterator, std::less<>> by_key_;
};

}  // namespace Cos
