/*
 * Declares a reference that forwards nearly every query and change to the object its key names,
 * calling Deref afresh on each call, so every forwarded call costs one document lookup and sees
 * the target as it is at that moment. The reference holds no data of its own beyond the key: it
 * reports itself never dirty, shared when more than one pointer holds it, and of kind ObjRef.
 */
#pragma once

#include "cosforge/src/dict.h"
#include "cosforge/src/obj.h"
#include "cosforge/src/reader.h"

namespace Cos {

// A reference to an indirect object of the same document, by key. Most questions are
// answered by the object it names; IsString and IsName are not.
class ObjRef : public Obj {
 public:
  ObjRef(Doc& document, ObjKey key);

  RefCPtr<Obj> Clone(Doc& target) const override;
  // Counts the holders of the reference object, not of its target.
  bool IsShared() const override { return RefCount() > 1; }
  // Changes are forwarded to the target, so the reference itself never has anything unsaved.
  bool IsDirty() const override { return false; }
  // Equal to the object it names without looking at it.
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;
  RefCPtr<const Obj> Deref() const override;
  RefCPtr<Obj> Deref() override;

  bool IsNull() const override { return Deref()->IsNull(); }
  bool IsArray() const override { return Deref()->IsArray(); }
  bool IsDict() const override { return Deref()->IsDict(); }
  bool IsStream() const override { return Deref()->IsStream(); }
  bool IsLiteral() const override { return Deref()->IsLiteral(); }

  RefCPtr<DictBase> GetDict() override { return Deref()->GetDict(); }
  RefCPtr<const DictBase> GetDict() const override { return Deref()->GetDict(); }
  std::int32_t GetInteger() const override { return Deref()->GetInteger(); }
  double GetDouble() const override { return Deref()->GetDouble(); }
  std::string GetString() const override { return Deref()->GetString(); }
  std::string GetName() const override { return Deref()->GetName(); }

  void Dump(std::ostream& out) const override;
  bool IsEmpty() const override { return Deref()->IsEmpty(); }
  std::uint32_t Size() const override { return Deref()->Size(); }

  RefCPtr<Obj> Get(std::uint32_t index) const override { return Deref()->Get(index); }
  const RefCPtr<Obj>& At(std::uint32_t index) const override { return Deref()->At(index); }
  // Mutators such as Append, Prepend, Set and the merges act on whatever object Deref returns for
  // the key; the reference itself is left unchanged.
  void Append(RefCPtr<Obj> object) override { Deref()->Append(std::move(object)); }
  void Prepend(RefCPtr<Obj> object) override { Deref()->Prepend(std::move(object)); }

  RefCPtr<Obj> Get(std::string_view key) const override { return Deref()->Get(key); }
  bool Has(std::string_view key) const override { return Deref()->Has(key); }
  std::uint32_t MergeAll(const Obj& dict) override { return Deref()->MergeAll(dict); }
  std::uint32_t MergeMissing(const Obj& dict) override { return Deref()->MergeMissing(dict); }
  void Set(std::string_view key, RefCPtr<Obj> value) override { Deref()->Set(key, std::move(value)); }
  std::vector<DictEntry> Entries() const override { return Deref()->Entries(); }
  std::vector<RefCPtr<Obj>> Elements() override { return Deref()->Elements(); }

  void SetReaderFactory(std::unique_ptr<ReaderFactory> factory) override {
    Deref()->SetReaderFactory(std::move(factory));
  }
  const ReaderFactory& GetReaderFactory() const override { return Deref()->GetReaderFactory(); }

  void Write(DocWriter& writer) override;
  // Kind reports the reference itself even though the other queries answer for the target, so code
  // that switches on Kind sees an ObjRef.
  ObjKind Kind() const override { return ObjKind::ObjRef; }
};

}  // namespace Cos
