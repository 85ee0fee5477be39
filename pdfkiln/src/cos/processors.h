#pragma once

#include <cstddef>

namespace pdfkiln::cos {

// How many processors the threads of this process may run on; 0 when unknown.
std::size_t processors_at_hand();

}  // namespace pdfkiln::cos
