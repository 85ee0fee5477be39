#include "cosforge/src/xreftable.h"

#include <string>

#include "cosforge/src/cos_assert.h"
#include "cosforge/src/doc_writer.h"
#include "cosforge/src/errors.h"

namespace Cos {

XRefEntry XRefTable::Get(std::uint32_t number) const {
  if (number >= entries_.size())
    throw XRefTableException("Object number " + std::to_string(number) + " out of range " +
                             std::to_string(entries_.size()));
  return entries_[number];
}

void XRefTable::Set(std::uint32_t number, std::int32_t generation, std::uint32_t offset, std::int32_t status) {
  COS_ASSERT(status != XRefEntry::UNKNOWN);
  Store(number, {generation, offset, status});
}

void XRefTable::Store(std::uint32_t number, const XRefEntry& entry) {
  if (number >= entries_.size()) entries_.resize(std::size_t{number} + 1);
  entries_[number] = entry;
}

void XRefTable::CopyKnown(const XRefTable& other) {
  for (std::uint32_t number = 0; number < other.Size(); ++number)
    if (other.entries_[number].status != XRefEntry::UNKNOWN) Store(number, other.entries_[number]);
}

std::uint32_t XRefTable::Write(XRefTableWriter& writer) const {
  writer.BeginXRef();
  std::uint32_t number = 0;
  while (number < Size()) {
    if (entries_[number].status == XRefEntry::UNKNOWN) {
      ++number;
      continue;
    }
    std::uint32_t end = number;
    while (end < Size() && entries_[end].status != XRefEntry::UNKNOWN) ++end;
    writer.BeginSubsection(number, end - number);
    for (; number < end; ++number) writer.WriteEntry(entries_[number]);
  }
  return Size();
}

void XRefTable::Resize(std::uint32_t size) { entries_.resize(size); }

}  // namespace Cos
