#pragma once

#include <optional>
#include <string>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"

// A document certified by its author (a DocMDP signature) allows no changes, or only
// filling in forms, signing and annotating: a stamp breaks the certification in every
// viewer, which a lawyer must not learn afterwards. Signatures that only approve the
// document keep their signed bytes under the appended update.
namespace pagemill::stamp {

// Words that name the certification of the document whose catalog is given and what
// it allows; none for a document without one.
std::optional<std::string> certification_of(pdfkiln::cos::Resolver& resolver, const pdfkiln::cos::Dictionary& catalog);

}  // namespace pagemill::stamp
