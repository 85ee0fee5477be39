#pragma once

#include "cosforge/src/obj.h"

namespace deskmill {

// The dictionary where Numbrell keeps its own data in a PDF (support/src/private_pdf_data.h):
// catalog "PieceInfo", "Numbrell". Each step missing (or not a dictionary) is created as
// an indirect dictionary.
Cos::RefCPtr<Cos::Obj> GetPrivateDict(const Cos::RefCPtr<Cos::Obj>& catalog);

}  // namespace deskmill
