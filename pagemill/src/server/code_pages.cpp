#include "pagemill/src/server/code_pages.h"

#include <sys/mman.h>

#include <cstdint>

// Where the linker puts the start of the program and the end of its code.
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace pagemill::server {

void map_program_code() {
  constexpr std::uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(__executable_start) & ~(kPage - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(etext);
  ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
}

}  // namespace pagemill::server
