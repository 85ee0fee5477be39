/*
 * Keeps only a key and reaches the target through the document on each call: Clone copies the key,
 * both Deref forms look it up by number and generation, and Dump and Write emit the key itself
 * rather than the target.
 */
#include "cosforge/src/objref.h"

#include <ostream>
#include <string>

#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/doc_writer.h"
#include "cosforge/src/errors.h"

namespace Cos {

ObjRef::ObjRef(Doc& document, ObjKey key) : Obj(document) { SetKey(key); }

RefCPtr<Obj> ObjRef::Clone(Doc& target) const {
  if (&target != &GetDoc()) throw NotImplementedError("(Across different docs) ObjRef::Clone");
  return RefCPtr<Obj>(new ObjRef(target, GetKey()));
}

int ObjRef::CompareWithin(const Obj& other, CompareWalk& walk) const {
  // The same key means the same object, so no lookup is needed; otherwise the pair is registered
  // on the walk before the target is compared.
  if (other.IsIndirect() && other.GetKey() == GetKey()) return 0;
  const CompareWalk::Guard guard(walk, *this, other);
  return Deref()->CompareWithin(other, walk);
}

RefCPtr<const Obj> ObjRef::Deref() const {
  const ObjKey key = GetKey();
  return GetDoc().GetObj(key.number, key.generation);
}

RefCPtr<Obj> ObjRef::Deref() {
  const ObjKey key = GetKey();
  return GetDoc().GetObj(key.number, key.generation);
}

void ObjRef::Dump(std::ostream& out) const {
  const ObjKey key = GetKey();
  out << std::to_string(key.number) << ' ' << std::to_string(key.generation) << " R";
}

void ObjRef::Write(DocWriter& writer) { writer.WriteRef(GetKey()); }

}  // namespace Cos
