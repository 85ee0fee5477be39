#pragma once

#include <optional>
#include <string_view>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"

namespace pdfkiln::cos {

// The number under `key`, references followed; none when it is missing, cannot be
// resolved or is no number.
std::optional<double> number_at_key(const Dictionary& dictionary, std::string_view key, Resolver& resolver);

}  // namespace pdfkiln::cos
