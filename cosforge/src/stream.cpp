/*
 * Implements a stream as a direct dictionary plus a shared reader factory that supplies its bytes.
 * Construction checks the dictionary and installs a default factory. Clone makes an indirect copy
 * in the same document, and Write hands the dictionary and a fresh reader to the writer, then
 * marks the stream clean.
 */
#include "cosforge/src/stream.h"

#include <ostream>

#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/doc_writer.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/objref.h"
#include "cosforge/src/mem_reader.h"

namespace Cos {
namespace {

RefCPtr<DictBase> StreamDict(Doc& document, const RefCPtr<Obj>& dict) {
  // An indirect dictionary, or one from another document, is refused, because the stream keeps the
  // dictionary as its own.
  if (!dict->IsDict() || dict->IsIndirect() || &dict->GetDoc() != &document) throw BadStreamDictError(dict);
  return dict->GetDict();
}

}  // namespace

Stream::Stream(Doc& document, RefCPtr<Obj> dict)
    : Obj(document), dict_(StreamDict(document, dict)), factory_(std::make_unique<MemReaderFactory>("")) {}

RefCPtr<Obj> Stream::Clone(Doc& target) const {
  // The dictionary's references name objects of this document only.
  if (&target != &GetDoc()) throw NotImplementedError("(Across different docs) Stream::Clone");
  RefCPtr<Stream> copy(new Stream(target, dict_->Clone(target)));
  copy->factory_ = factory_;
  return target.MakeIndirect(copy);
}

// A stream counts as shared or dirty when its dictionary is, since writing the stream writes the
// dictionary too.
bool Stream::IsShared() const { return RefCount() > 1 || dict_->IsShared(); }

bool Stream::IsDirty() const { return DirtyFlag() || dict_->IsDirty(); }

int Stream::CompareWithin(const Obj& other, CompareWalk&) const {
  if (other.Kind() != Kind()) return ThreeWay(Kind(), other.Kind());
  throw NotImplementedError("Stream::Compare");
}

void Stream::Dump(std::ostream& out) const {
  dict_->Dump(out);
  out << " stream ...";
}

void Stream::SetReaderFactory(std::unique_ptr<ReaderFactory> factory) { factory_ = std::move(factory); }

void Stream::Write(DocWriter& writer) {
  writer.WriteStream(*dict_, factory_->CreateReader());
  MarkClean();
}

}  // namespace Cos
