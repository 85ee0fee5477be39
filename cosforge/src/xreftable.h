#pragma once

#include <cstdint>
#include <vector>

#include "cosforge/src/xref_entry.h"

namespace Cos {

class XRefTableWriter;

// The latest known entry of every object number; numbers never set are unknown.
class XRefTable {
 public:
  std::uint32_t Size() const { return static_cast<std::uint32_t>(entries_.size()); }
  // XRefTableException beyond the table.
  XRefEntry Get(std::uint32_t number) const;
  // Grows the table as needed; the status must be known.
  void Set(std::uint32_t number, std::int32_t generation, std::uint32_t offset, std::int32_t status);
  // Takes every known entry of `other`.
  void CopyKnown(const XRefTable& other);
  // One subsection per run of known entries; returns the number of entries.
  std::uint32_t Write(XRefTableWriter& writer) const;
  void Resize(std::uint32_t size);

 private:
  void Store(std::uint32_t number, const XRefEntry& entry);

  std::vector<XRefEntry> entries_;
};

}  // namespace Cos
