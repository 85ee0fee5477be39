#pragma once

#include <cstdint>

#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pdfkiln::cos {
class Document;
}

namespace pagemill::stamp {

// Labels page i with the i-th label, for the first min(page count, labels) pages, and
// keeps the catalog's previous PageLabels for undo. Returns the number of labels
// written.
support::Result<std::uint64_t> write_page_labels(
    pdfkiln::cos::Document& document, const google::protobuf::RepeatedPtrField<numbrell::PageLabel>& labels,
    std::uint64_t page_count);

}  // namespace pagemill::stamp
