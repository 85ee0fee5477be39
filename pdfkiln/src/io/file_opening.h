#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "pdfkiln/src/io/byteio.h"
#include "pdfkiln/src/io/file.h"

// Opening a document's file, copying its bytes, and whether the user may write it.
namespace pdfkiln {

// Copies exactly n bytes from the reader's position; an early end of the reader is an
// error of the unexpected-end kind, after what there was has been written.
IoResult<void> copy_file_contents(Reader& reader, ReadWriteSeek& writer, std::uint64_t n);

// Why the user may not write the file itself, or none when they may. A rename in a
// writable folder replaces a file whatever its own permissions say, so a copy is put
// in a file's place only when this finds nothing. A file whose owner has no write
// permission is refused to every user, root too (EACCES).
std::optional<support::IoError> write_refused(const std::filesystem::path& path);

struct OpenedFile {
  std::unique_ptr<File> file;
  bool with_given_mode = true;  // false: opened for reading only
};
// Opens with the given mode, else for reading only; when both fail, the second error.
IoResult<OpenedFile> open_file_fallback_read_only(OpenMode mode, const std::filesystem::path& path);

}  // namespace pdfkiln
