#pragma once

#include "pdfkiln/src/cos/path_mutate.h"

namespace pagemill::stamp {

// The walks of the stamp pass that build what a document lacks: what is missing on the
// way is created as indirect dictionaries, and a later change of an object replaces an
// earlier one of the same pass.
pdfkiln::cos::PathOptions creating_options();

}  // namespace pagemill::stamp
