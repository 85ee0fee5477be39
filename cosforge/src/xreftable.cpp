/*
 * Keeps cross-reference entries in an XRefRowFile, with one in-memory run of consecutive numbers
 * in front of it. Store extends the run while numbers follow one another and sends it to the file
 * on a gap or after kBlock entries. Get looks in the run first, then in the file. ForEachBlock
 * flushes and reads the whole table back in pieces of kBlock, and both CopyKnown and Write build
 * on it.
 */
#include "cosforge/src/xreftable.h"

#include <algorithm>
#include <string>
#include <utility>

#include "cosforge/src/cos_assert.h"
#include "cosforge/src/doc_writer.h"
#include "cosforge/src/errors.h"

namespace Cos {
namespace {

// Entries per write and per read: 48 KB of rows.
constexpr std::uint32_t kBlock = 4096;

}  // namespace

XRefEntry XRefTable::Get(std::uint32_t number) const {
  if (number >= size_)
    throw XRefTableException("Object number " + std::to_string(number) + " out of range " + std::to_string(size_));
  // A number below size_ that was never stored reads from the file as UNKNOWN, because rows never
  // written are zero.
  if (number >= run_first_ && number - run_first_ < run_.size()) return run_[number - run_first_];
  XRefEntry entry;
  file_.Read(number, {&entry, 1});
  return entry;
}

void XRefTable::Set(std::uint32_t number, std::int32_t generation, std::uint32_t offset, std::int32_t status) {
  COS_ASSERT(status != XRefEntry::UNKNOWN);
  Store(number, {generation, offset, status});
}

void XRefTable::Store(std::uint32_t number, const XRefEntry& entry) {
  size_ = std::max(size_, number + 1);
  if (number >= run_first_ && number - run_first_ < run_.size()) {
    run_[number - run_first_] = entry;
    return;
  }
  // With run_first_ 10 and three entries waiting, storing 13 appends to the run, while storing 20
  // or 5 flushes 10 to 12 and starts a new run there.
  if (run_.empty() || number != run_first_ + run_.size() || run_.size() == kBlock) {
    Flush();
    run_first_ = number;
  }
  run_.push_back(entry);
}

void XRefTable::Flush() const {
  // On an empty run this writes nothing, since XRefRowFile::Write returns at once on an empty
  // span.
  file_.Write(run_first_, run_);
  run_.clear();
}

template <typename Visit>
void XRefTable::ForEachBlock(Visit visit) const {
  Flush();
  std::vector<XRefEntry> block;
  // With size_ 10000 the blocks start at 0, 4096 and 8192, and the last holds 1808 entries.
  for (std::uint32_t first = 0; first < size_; first += kBlock) {
    block.resize(std::min(kBlock, size_ - first));
    file_.Read(first, block);
    visit(first, block);
  }
}

void XRefTable::CopyKnown(const XRefTable& other) {
  other.ForEachBlock([&](std::uint32_t first, const std::vector<XRefEntry>& block) {
    for (std::uint32_t i = 0; i < block.size(); ++i)
      if (block[i].status != XRefEntry::UNKNOWN) Store(first + i, block[i]);
  });
}

std::uint32_t XRefTable::Write(XRefTableWriter& writer) const {
  // A subsection states its length first: one pass finds the runs, a second writes them.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // first number, count
  ForEachBlock([&](std::uint32_t first, const std::vector<XRefEntry>& block) {
    for (std::uint32_t i = 0; i < block.size(); ++i) {
      if (block[i].status == XRefEntry::UNKNOWN) continue;
      const std::uint32_t number = first + i;
      // Numbers are absolute, so a run that crosses a block boundary continues instead of
      // splitting in two.
      if (!runs.empty() && runs.back().first + runs.back().second == number)
        ++runs.back().second;
      else
        runs.emplace_back(number, 1);
    }
  });
  writer.BeginXRef();
  std::vector<XRefEntry> block;
  for (const auto& [run_first, count] : runs) {
    writer.BeginSubsection(run_first, count);
    for (std::uint32_t done = 0; done < count; done += static_cast<std::uint32_t>(block.size())) {
      block.resize(std::min(kBlock, count - done));
      // ForEachBlock has already flushed the run, so the file alone holds every entry being read
      // here.
      file_.Read(run_first + done, block);
      for (const XRefEntry& entry : block) writer.WriteEntry(entry);
    }
  }
  return size_;
}

}  // namespace Cos
