#include "cosforge/src/xref_row_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cosforge/src/errors.h"
#include "platform/src/folders.h"

namespace Cos {
namespace {

// How an entry lies in the file: a hole in the file reads as zeros, which must mean
// "unknown", so the status is stored one higher.
struct Row {
  std::int32_t generation;
  std::uint32_t offset;
  std::int32_t status_plus_one;
};

constexpr off_t RowOffset(std::uint32_t number) { return static_cast<off_t>(number) * sizeof(Row); }

int OpenUnnamedFile() {
  const std::string folder = platform::temp_dir().string();
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = folder + "/numbrell-xref-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) throw FileOpenFailedError(folder);
  ::unlink(name.c_str());
  return named;
}

}  // namespace

void XRefRowFile::Read(std::uint32_t first, std::span<XRefEntry> entries) const {
  std::vector<Row> rows(entries.size(), Row{0, 0, 0});
  if (fd_.get() >= 0) {
    auto* bytes = reinterpret_cast<char*>(rows.data());
    std::size_t left = rows.size() * sizeof(Row);
    off_t position = RowOffset(first);
    // Past the end of the file every entry is unknown: the rows stay zero.
    while (left > 0) {
      const ssize_t got = ::pread(fd_.get(), bytes, left, position);
      if (got < 0) throw StreamWriteError();
      if (got == 0) break;
      bytes += got;
      left -= static_cast<std::size_t>(got);
      position += got;
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    entries[i] = {rows[i].generation, rows[i].offset,
                  rows[i].status_plus_one == 0 ? XRefEntry::UNKNOWN : rows[i].status_plus_one - 1};
}

void XRefRowFile::Write(std::uint32_t first, std::span<const XRefEntry> entries) {
  if (entries.empty()) return;
  if (fd_.get() < 0) fd_ = platform::UniqueFd(OpenUnnamedFile());
  std::vector<Row> rows;
  rows.reserve(entries.size());
  for (const XRefEntry& entry : entries) rows.push_back({entry.generation, entry.offset, entry.status + 1});
  const auto* bytes = reinterpret_cast<const char*>(rows.data());
  std::size_t left = rows.size() * sizeof(Row);
  off_t position = RowOffset(first);
  while (left > 0) {
    const ssize_t written = ::pwrite(fd_.get(), bytes, left, position);
    if (written <= 0) throw StreamWriteError();
    bytes += written;
    left -= static_cast<std::size_t>(written);
    position += written;
  }
}

}  // namespace Cos
