#pragma once

#include <cstdlib>

#include "support/src/log.h"

namespace pdfkiln::testing {

// Tests that check log lines need every level written, whatever the caller's environment.
inline void log_every_level() {
  setenv("PAGEMILL_LOG", "trace", 1);
  support::init_logging();
}

}  // namespace pdfkiln::testing
