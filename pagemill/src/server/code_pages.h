#pragma once

namespace pagemill::server {

// Maps all of the program's machine code into its page tables in one call. A server
// started for a document otherwise takes a page fault for each stretch of code it runs
// the first time, some hundred of them on a small stamp, each costing several
// microseconds on a virtual machine: about a tenth of stamping a 100-page document in a
// fresh process. The code is in the page cache already once any server has run, so this
// only fills the page tables. Best effort: a kernel without the call changes nothing.
void map_program_code();

}  // namespace pagemill::server
