#pragma once

namespace pagemill::server {

// The server runs request after request, each building and dropping the objects of a
// whole document. By default the C library hands large blocks and the free top of its
// heap back to the system after each of them, and every 4 KiB page touched again costs
// a page fault, which adds up to a quarter of a large stamp. Kept instead, the freed
// memory serves the next request. Called once, before the first request.
void keep_freed_memory_for_next_requests();

}  // namespace pagemill::server
