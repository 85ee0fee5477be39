/*
 * Stamp walk options: library defaults, with keep_first_update turned off.
 */
#include "pagemill/src/stamp/path_options.h"

namespace pagemill::stamp {

pdfkiln::cos::PathOptions creating_options() { return pdfkiln::cos::PathOptions::defaults().keep_first_update(false); }

}  // namespace pagemill::stamp
