#include "pagemill/src/server/heap.h"

#include <malloc.h>

namespace pagemill::server {
namespace {

// The largest block glibc allows to come from its heap rather than from a mapping of
// its own; larger ones are rare (a whole scan's bytes) and go back to the system.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Free memory at the top of the heap beyond this goes back to the system: enough for
// the objects of a document of some ten thousand pages.
constexpr int kKeptFreeTop = 256 * 1024 * 1024;

}  // namespace

void keep_freed_memory_for_next_requests() {
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}

}  // namespace pagemill::server
