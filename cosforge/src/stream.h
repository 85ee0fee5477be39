#pragma once

#include <memory>

#include "cosforge/src/dict.h"
#include "cosforge/src/obj.h"
#include "cosforge/src/reader.h"

namespace Cos {

// A stream: a direct dictionary of the same document and the source of its bytes.
class Stream : public Obj {
 public:
  // The dictionary must be a direct dictionary of `document`. The stream has no bytes
  // until it is given a reader factory.
  Stream(Doc& document, RefCPtr<Obj> dict);

  // Only into its own document, where the copy becomes a new indirect object with a copy
  // of the dictionary and the same bytes; the result is a reference to it.
  RefCPtr<Obj> Clone(Doc& target) const override;
  bool IsShared() const override;
  bool IsDirty() const override;
  // Other kinds are ranked; two streams cannot be compared.
  int CompareWithin(const Obj& other, CompareWalk& walk) const override;
  bool IsStream() const override { return true; }
  RefCPtr<DictBase> GetDict() override { return dict_; }
  RefCPtr<const DictBase> GetDict() const override { return dict_; }
  void Dump(std::ostream& out) const override;
  bool IsEmpty() const override { return false; }
  std::uint32_t Size() const override { return 1; }
  void SetReaderFactory(std::unique_ptr<ReaderFactory> factory) override;
  const ReaderFactory& GetReaderFactory() const override { return *factory_; }
  void Write(DocWriter& writer) override;
  ObjKind Kind() const override { return ObjKind::Stream; }

 protected:
  std::vector<const Obj*> HeldObjects() const override { return {dict_.get()}; }

 private:
  RefCPtr<DictBase> dict_;
  // Shared with the stream's clones: a factory only ever reads its bytes.
  std::shared_ptr<const ReaderFactory> factory_;
};

}  // namespace Cos
