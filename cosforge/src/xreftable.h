#pragma once

#include <cstdint>
#include <vector>

#include "cosforge/src/xref_entry.h"
#include "cosforge/src/xref_row_file.h"

namespace Cos {

class XRefTableWriter;

// The latest known entry of every object number; numbers never set are unknown. The
// entries lie in a temporary file, so that the table costs the same little memory
// whatever the number of objects; the latest run of consecutive numbers waits in
// memory and goes to the file in one write. Errors of the file as for XRefRowFile.
class XRefTable {
 public:
  std::uint32_t Size() const { return size_; }
  // XRefTableException beyond the table.
  XRefEntry Get(std::uint32_t number) const;
  // Grows the table as needed; the status must be known.
  void Set(std::uint32_t number, std::int32_t generation, std::uint32_t offset, std::int32_t status);
  // Takes every known entry of `other`.
  void CopyKnown(const XRefTable& other);
  // One subsection per run of known entries; returns the number of entries.
  std::uint32_t Write(XRefTableWriter& writer) const;

 private:
  void Store(std::uint32_t number, const XRefEntry& entry);
  // Sends the waiting run to the file; const because it changes no entry's value.
  void Flush() const;
  // Calls `visit(first, entries)` for consecutive blocks of the whole table.
  template <typename Visit>
  void ForEachBlock(Visit visit) const;

  std::uint32_t size_ = 0;
  mutable XRefRowFile file_;
  mutable std::uint32_t run_first_ = 0;
  mutable std::vector<XRefEntry> run_;
};

}  // namespace Cos
