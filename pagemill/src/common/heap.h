#pragma once

#include <cstddef>

namespace pagemill::common {

// The server runs request after request, each building and dropping the objects of a
// whole document. By default the C library hands large blocks and the free top of its
// heap back to the system after each of them, and every 4 KiB page touched again costs
// a page fault, which adds up to a quarter of a large stamp. Kept instead, the freed
// memory serves the next request. Called once, before the first request.
void keep_freed_memory_for_next_requests();

// Makes about `bytes` of heap ready before a request fills it with small objects. A page
// first touched one at a time costs a page fault each, some 13 microseconds on a virtual
// machine; made ready in one call, a tenth of that, and a fresh process stamping 1,000
// pages otherwise spends a quarter of its time in those faults. The heap is asked for in
// 2 MiB pages where the kernel has them, which are made ready faster still and spare the
// processor's address translation a miss on every fourth kilobyte. Heap kept from an
// earlier request is ready already and left as it is. Best effort: a kernel without the calls
// leaves the pages to fault in as before.
void prepare_heap(std::size_t bytes);

}  // namespace pagemill::common
