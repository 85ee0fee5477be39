#pragma once

#include "pdfkiln/src/cos/doc.h"
#include "support/src/result.h"

namespace pagemill::stamp {

// What `value` leads to, to be kept directly inside a page so that changing it changes
// that page only. A stream cannot stand inside another object, and the entries that
// pages take as their own are dictionaries: a stream found there gives its dictionary.
support::Result<pdfkiln::cos::Object> direct_copy(pdfkiln::cos::Document& document,
                                                  const pdfkiln::cos::Object& value);

}  // namespace pagemill::stamp
