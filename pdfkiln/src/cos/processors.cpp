/*
 * Counts the processors in the calling thread's affinity mask, or gives 0 when sched_getaffinity
 * fails.
 */
#include "pdfkiln/src/cos/processors.h"

#include <sched.h>

namespace pdfkiln::cos {

std::size_t processors_at_hand() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  return static_cast<std::size_t>(CPU_COUNT(&allowed));
}

}  // namespace pdfkiln::cos
