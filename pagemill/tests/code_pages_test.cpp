/*
 * Checks that map_program_code makes every page of the program's code resident: it finds, in
 * /proc/self/smaps, the mapping holding the last byte of code and compares its resident size with
 * its full size; the test skips where the kernel refuses MADV_POPULATE_READ.
 */
#include "pagemill/src/server/code_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// The linker's symbol for the first address past the program text.
extern "C" const char etext[];

namespace pagemill::server {
namespace {

struct Mapping {
  long size_kib = 0;
  long resident_kib = 0;
};

// The mapping of /proc/self/smaps that holds the address.
Mapping mapping_holding(std::uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  Mapping found;
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    // Only a range line such as "5600-5700 r-xp ..." has a dash before its first space; field
    // lines like "Rss: 8 kB" do not.
    if (std::istringstream range(line); line.find('-') < line.find(' ') && (range >> std::hex >> from >> dash >> to)) {
      // Field lines that follow belong to this range until the next range line.
      inside = from <= address && address < to;
      continue;
    }
    if (!inside) continue;
    if (line.starts_with("Size:")) found.size_kib = std::stol(line.substr(5));
    if (line.starts_with("Rss:")) found.resident_kib = std::stol(line.substr(4));
  }
  return found;
}

bool kernel_maps_pages() {
  const long page = 4096;
  void* const probe = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const bool mapped = ::madvise(probe, page, MADV_POPULATE_READ) == 0;
  ::munmap(probe, page);
  return mapped;
}

// Much of a test program's code never runs, so without the call its pages stay out.
TEST(MapProgramCode, EveryPageOfTheCodeIsMapped) {
  if (!kernel_maps_pages()) GTEST_SKIP() << "this kernel cannot map pages in advance";
  // etext lies one past the code, so one less falls inside the code mapping.
  const auto last_code = reinterpret_cast<std::uintptr_t>(etext) - 1;
  map_program_code();
  const Mapping code = mapping_holding(last_code);
  ASSERT_GT(code.size_kib, 0);
  EXPECT_EQ(code.resident_kib, code.size_kib);
}

}  // namespace
}  // namespace pagemill::server
