/*
 * Finds or makes the catalog's PieceInfo entry and the product's dictionary under it, by two calls
 * of one helper.
 */
#include "deskmill/src/core/labels/private_dict.h"

#include <string_view>

#include "cosforge/src/doc.h"
#include "support/src/private_pdf_data.h"

namespace deskmill {
namespace {

Cos::RefCPtr<Cos::Obj> DictUnder(const Cos::RefCPtr<Cos::Obj>& parent, std::string_view key) {
  Cos::RefCPtr<Cos::Obj> child = parent->Get(key);
  // Anything at `key` that is not a dictionary is overwritten by a new empty indirect dictionary,
  // so the caller always gets a dictionary back.
  if (child->IsDict()) return child;
  Cos::Doc& document = parent->GetDoc();
  child = document.MakeIndirect(document.NewDict());
  parent->Set(key, child);
  return child;
}

}  // namespace

Cos::RefCPtr<Cos::Obj> GetPrivateDict(const Cos::RefCPtr<Cos::Obj>& catalog) {
  using support::private_pdf_data::kPieceInfoKey;
  using support::private_pdf_data::kProductKey;
  return DictUnder(DictUnder(catalog, kPieceInfoKey), kProductKey);
}

}  // namespace deskmill
