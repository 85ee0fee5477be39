/*
 * Resolves the value and returns what it leads to. A stream yields only its dictionary, moved out
 * of the resolved copy, and a resolve failure is passed back unchanged.
 */
#include "pagemill/src/stamp/direct_copy.h"

#include <utility>

namespace pagemill::stamp {

support::Result<pdfkiln::cos::Object> direct_copy(pdfkiln::cos::Document& document,
                                                  const pdfkiln::cos::Object& value) {
  pdfkiln::cos::Object resolved = TRY(document.resolve(value));
  if (pdfkiln::cos::Stream* stream = resolved.as_stream()) return pdfkiln::cos::Object(std::move(stream->dictionary));
  return resolved;
}

}  // namespace pagemill::stamp
