#pragma once

#include <cstdlib>

#include "support/src/log.h"

namespace support {

// Fuzzing wants every log message formatted (formatting meets the hostile bytes too)
// but none printed: libFuzzer's own output would drown.
inline void format_and_discard_every_log_message() {
  setenv("PAGEMILL_LOG", "trace", 1);
  init_logging();
  static LogCapture discard([](const LogRecord&) {});
}

}  // namespace support
