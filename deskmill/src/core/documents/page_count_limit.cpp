/*
 * Bounds the page count a document's file claims and refuses any count above that bound.
 * MostPagesPossible stats the file and takes the smaller of its byte size and
 * kMostPagesOfOneRequest. RefuseImpossibleCount compares a count with that limit and throws
 * ImpossiblePageCountException, whose message gets its wording from DescribeLimit.
 */
#include "deskmill/src/core/documents/page_count_limit.h"

#include <sys/stat.h>

#include "deskmill/src/core/app/text.h"

namespace deskmill {

PageCountLimit MostPagesPossible(const std::wstring& path) {
  struct stat status {};
  const std::string utf8 = WideToUtf8(path);
  // A failed stat, anything but a regular file, or a negative size leaves the request as the only
  // bound.
  if (::stat(utf8.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
    return {kMostPagesOfOneRequest};
  const auto bytes = static_cast<std::uint64_t>(status.st_size);
  // A 100-byte file gives 100 pages bound by kFileBytes; a file of kMostPagesOfOneRequest bytes or
  // more is bound by the request instead.
  if (bytes >= kMostPagesOfOneRequest) return {kMostPagesOfOneRequest};
  return {bytes, PageCountLimit::Bound::kFileBytes, bytes};
}

ImpossiblePageCountException::ImpossiblePageCountException(std::uint64_t count, const PageCountLimit& limit)
    : DesktopException(ErrorKind::kDocument, "The document claims " + std::to_string(count) + " pages, more than " + DescribeLimit(limit) +
                       "."),
      count_(count),
      limit_(limit) {}

void RefuseImpossibleCount(const std::wstring& path, std::uint64_t count) {
  const PageCountLimit limit = MostPagesPossible(path);
  // A count equal to the limit passes; only a larger one throws.
  if (count > limit.pages) throw ImpossiblePageCountException(count, limit);
}

std::string DescribeLimit(const PageCountLimit& limit) {
  if (limit.bound == PageCountLimit::Bound::kFileBytes)
    return "its " + std::to_string(limit.file_bytes) + " bytes can hold";
  return "one stamp request can carry (" + std::to_string(limit.pages) + ")";
}

}  // namespace deskmill
