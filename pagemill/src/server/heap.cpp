#include "pagemill/src/server/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pagemill::server {
namespace {

// The largest block glibc allows to come from its heap rather than from a mapping of
// its own; larger ones are rare (a whole scan's bytes) and go back to the system.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Free memory at the top of the heap beyond this goes back to the system: enough for
// the objects of a document of some ten thousand pages.
constexpr int kKeptFreeTop = 256 * 1024 * 1024;
// Below the largest heap block, so that what is prepared is the heap itself and stays
// after it is freed.
constexpr std::size_t kLargestPrepared = kLargestHeapBlock / 2;
constexpr std::uintptr_t kPage = 4096;

}  // namespace

void keep_freed_memory_for_next_requests() {
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}

void prepare_heap(std::size_t bytes) {
  bytes = std::min(bytes, kLargestPrepared);
  if (bytes < 2 * kPage) return;
  // Freed at once, the block joins the free memory that the request's objects come from.
  void* const block = std::malloc(bytes);
  if (block == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first_page = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end_page = (start + bytes) & ~(kPage - 1);
  ::madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_POPULATE_WRITE);
  std::free(block);
}

}  // namespace pagemill::server
