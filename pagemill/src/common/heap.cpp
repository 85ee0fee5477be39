#include "pagemill/src/common/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace pagemill::common {
namespace {

// The largest block glibc allows to come from its heap rather than from a mapping of
// its own; larger ones are rare (a whole scan's bytes) and go back to the system.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Free memory at the top of the heap beyond this goes back to the system: enough for
// the objects of a document of some ten thousand pages.
constexpr int kKeptFreeTop = 256 * 1024 * 1024;
// Prepared in pieces below the largest heap block, so that what is prepared is the heap
// itself, and in all no more than the free top that stays after it is freed.
constexpr std::size_t kPreparedPiece = kLargestHeapBlock / 2;
constexpr std::size_t kLargestPrepared = kKeptFreeTop / 2;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::uintptr_t round_down(std::uintptr_t address, std::uintptr_t unit) { return address & ~(unit - 1); }
std::uintptr_t round_up(std::uintptr_t address, std::uintptr_t unit) { return round_down(address + unit - 1, unit); }

}  // namespace

void keep_freed_memory_for_next_requests() {
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, kKeptFreeTop);
}

void prepare_heap(std::size_t bytes) {
  bytes = std::min(bytes, kLargestPrepared);
  if (bytes < 2 * kPage) return;
  // From one huge page on, the heap is asked for in whole huge pages, padded by one so
  // that wherever the heap puts the pieces, huge pages cover the bytes asked for.
  const bool huge = bytes >= kHugePage;
  const std::size_t total = huge ? round_up(bytes, kHugePage) + kHugePage : bytes;
  // The heap below the break as it stands now was handed out before and kept, so its
  // pages are ready already: only what lies beyond is made ready. Walking kept memory
  // to find it ready costs more than the walk saves where it lies in small pages.
  const std::uintptr_t kept_end = round_up(reinterpret_cast<std::uintptr_t>(::sbrk(0)), kPage);
  std::array<void*, kLargestPrepared / kPreparedPiece + 1> pieces{};
  std::size_t count = 0;
  for (std::size_t prepared = 0; prepared < total; prepared += kPreparedPiece) {
    const std::size_t size = std::min(kPreparedPiece, total - prepared);
    void* const piece = std::malloc(size);
    if (piece == nullptr) break;
    pieces[count++] = piece;
    const auto start = reinterpret_cast<std::uintptr_t>(piece);
    const std::uintptr_t first_page = std::max(round_up(start, kPage), start < kept_end ? kept_end : 0);
    std::uintptr_t ready_end = round_down(start + size, kPage);
    if (const std::uintptr_t first_huge = round_up(start, kHugePage), end_huge = round_down(start + size, kHugePage);
        huge && end_huge > first_huge) {
      ::madvise(reinterpret_cast<void*>(first_huge), end_huge - first_huge, MADV_HUGEPAGE);
      // The objects fill the freed pieces from the first on; what lies beyond the last
      // one's huge pages is the padding.
      if (prepared + size == total) ready_end = end_huge;
    }
    if (ready_end > first_page)
      ::madvise(reinterpret_cast<void*>(first_page), ready_end - first_page, MADV_POPULATE_WRITE);
  }
  // Freed at once, the pieces join the free memory that the request's objects come from.
  for (void* const piece : std::span(pieces.data(), count)) std::free(piece);
}

}  // namespace pagemill::common
