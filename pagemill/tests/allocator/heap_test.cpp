#include "pagemill/src/common/heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pagemill::common {
namespace {

constexpr std::size_t kPage = 4096;

long page_faults_so_far() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

bool kernel_prepares_pages() {
  void* const probe = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const bool prepared = ::madvise(probe, kPage, MADV_POPULATE_WRITE) == 0;
  ::munmap(probe, kPage);
  return prepared;
}

bool kernel_offers_huge_pages() {
  std::ifstream settings("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(settings, modes);
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

long huge_pages_kib() {
  std::ifstream mappings("/proc/self/smaps");
  long total = 0;
  for (std::string line; std::getline(mappings, line);) {
    if (line.starts_with("AnonHugePages:")) total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

// Small blocks that fill the heap as a stamp fills it with objects, each page touched
// for the first time; the faults those touches cost are what preparing saves. The
// blocks stay, so that a second filling needs fresh heap too.
struct Filling {
  std::vector<std::unique_ptr<char[]>> blocks;
  long faults = 0;
};

Filling fill(std::size_t bytes) {
  Filling filling;
  filling.blocks.reserve(bytes / 64);
  const long before = page_faults_so_far();
  for (std::size_t filled = 0; filled < bytes; filled += 64) {
    filling.blocks.push_back(std::make_unique<char[]>(48));
    filling.blocks.back()[0] = 1;
  }
  filling.faults = page_faults_so_far() - before;
  return filling;
}

TEST(PrepareHeap, SmallObjectsThatFollowFindTheirPagesReady) {
  if (!kernel_prepares_pages()) GTEST_SKIP() << "this kernel cannot make pages ready in advance";
  keep_freed_memory_for_next_requests();
  constexpr std::size_t kFilled = 2 * 1024 * 1024;
  const Filling unprepared = fill(kFilled);
  prepare_heap(2 * kFilled);
  const Filling prepared = fill(kFilled);
  // Unprepared, every page of the filled heap faults once.
  EXPECT_GE(unprepared.faults, static_cast<long>(kFilled / kPage / 2));
  EXPECT_LT(prepared.faults, unprepared.faults / 10);
}

// The next request finds the heap that the last one freed, and it is still ready: it is
// not made ready again, and no fault is left for the objects that fill it.
TEST(PrepareHeap, HeapKeptFromAnEarlierRequestStaysReady) {
  if (!kernel_prepares_pages()) GTEST_SKIP() << "this kernel cannot make pages ready in advance";
  keep_freed_memory_for_next_requests();
  constexpr std::size_t kFilled = 4 * 1024 * 1024;
  prepare_heap(2 * kFilled);
  Filling first = fill(kFilled);
  first.blocks.clear();
  prepare_heap(2 * kFilled);
  const Filling again = fill(kFilled);
  EXPECT_LT(again.faults, static_cast<long>(kFilled / kPage / 20));
}

// A huge page is made ready in one step and spares the address translation a miss on
// every fourth kilobyte. Whatever small parts of the heap earlier tests left ready in
// small pages, most of a large request lands in fresh heap.
TEST(PrepareHeap, ALargeRequestIsMadeReadyInHugePagesWhereTheKernelOffersThem) {
  if (!kernel_prepares_pages()) GTEST_SKIP() << "this kernel cannot make pages ready in advance";
  if (!kernel_offers_huge_pages()) GTEST_SKIP() << "this kernel offers no huge pages to programs that ask";
  keep_freed_memory_for_next_requests();
  constexpr long kRequestKib = 64 * 1024;
  prepare_heap(kRequestKib * 1024);
  EXPECT_GE(huge_pages_kib(), kRequestKib / 2);
}

TEST(PrepareHeap, TinyAndHugeRequestsAreHarmless) {
  keep_freed_memory_for_next_requests();
  prepare_heap(0);
  prepare_heap(1);
  prepare_heap(std::size_t{1} << 40);
  EXPECT_NE(std::make_unique<char[]>(1024), nullptr);
}

}  // namespace
}  // namespace pagemill::common
