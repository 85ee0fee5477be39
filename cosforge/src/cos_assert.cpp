#include "cosforge/src/cos_assert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace Cos {

void CosAssertFailed(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed in %s, line %d:\n%s\n", file, line, expression);
  std::fflush(stderr);
  // A debugger stops here; without one the trap ends the program like an abort would.
  std::raise(SIGTRAP);
  std::abort();
}

}  // namespace Cos
