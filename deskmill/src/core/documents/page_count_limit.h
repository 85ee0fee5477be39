#pragma once

// How many pages a document can truly have, whatever its file claims: a count above
// it cannot be true, and numbering by it would use up numbers for pages that are not
// there.

#include <cstdint>
#include <string>

#include "deskmill/src/core/app/exceptions.h"
#include "support/src/frame_header.h"

namespace deskmill {

// Every stamp of a request takes at least its field's tag and length, two bytes.
inline constexpr std::uint64_t kMostPagesOfOneRequest = support::kMaxFrameLength / 2;

struct PageCountLimit {
  enum class Bound { kFileBytes, kRequest };
  std::uint64_t pages = 0;
  Bound bound = Bound::kRequest;
  std::uint64_t file_bytes = 0;  // with kFileBytes
};

// The most pages the file at `path` can hold: no page takes less than one byte of its
// file (a PDF's page is at least its own entry in a /Kids array, which even compressed
// in an object stream costs about two bytes; a TIFF frame has an IFD of its own at an
// offset of its own), and no more than one request carries. A file that cannot be
// examined is bound by the request alone.
PageCountLimit MostPagesPossible(const std::wstring& path);

// A count the check refuses: its document cannot have that many pages.
class ImpossiblePageCountException : public DesktopException {
 public:
  ImpossiblePageCountException(std::uint64_t count, const PageCountLimit& limit);
  std::uint64_t count() const { return count_; }
  const PageCountLimit& limit() const { return limit_; }

 private:
  std::uint64_t count_;
  PageCountLimit limit_;
};

// Throws ImpossiblePageCountException when the file at `path` cannot have `count` pages.
void RefuseImpossibleCount(const std::wstring& path, std::uint64_t count);

// "its 812 bytes can hold" or "one stamp request can carry (33554432)".
std::string DescribeLimit(const PageCountLimit& limit);

}  // namespace deskmill
