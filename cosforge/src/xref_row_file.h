#pragma once

#include <cstdint>
#include <span>

#include "cosforge/src/xref_entry.h"
#include "platform/src/unique_fd.h"

namespace Cos {

// Cross-reference entries by object number in an unnamed file in the temporary folder,
// so that a document of millions of objects keeps none of them in memory. The file is
// made on the first write and vanishes when closed, also when the process is killed.
// Entries never written read as unknown. FileOpenFailedError with the folder when the
// file cannot be made, StreamWriteError when a write or read fails: either fails the
// save that needs the entries.
class XRefRowFile {
 public:
  // The entries from `first` on, one per element of `entries`.
  void Read(std::uint32_t first, std::span<XRefEntry> entries) const;
  void Write(std::uint32_t first, std::span<const XRefEntry> entries);

 private:
  platform::UniqueFd fd_;
};

}  // namespace Cos
