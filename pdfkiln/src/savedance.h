#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdfkiln/src/byteio.h"
#include "pdfkiln/src/file.h"

// Small file operations shared by opening, saving and the request handlers.
namespace pdfkiln {

// Asked for n characters, gives n characters drawn uniformly from a-z and 0-9.
class RandomNameSource {
 public:
  virtual ~RandomNameSource() = default;
  virtual std::string characters(std::size_t n) = 0;
};

// A source drawing from the thread's random generator.
std::unique_ptr<RandomNameSource> random_name_source();

// The same folder, the file's stem, "-", 10 random characters, "." and the extension
// (no "-" without a stem, no "." without an extension). Existence is not checked.
std::filesystem::path sibling_path(const std::filesystem::path& path, RandomNameSource& names);

// The extension of the file name, lower-cased; empty when there is none.
std::string lowercase_extension(const std::filesystem::path& path);
// True for the extensions of support::kDocumentExtensions: exactly pdf, jpg, jpe, tif, jpeg
// and tiff (callers pass a lower-cased extension).
bool is_supported_extension(std::string_view extension);

// Copies exactly n bytes from the reader's position; an early end of the reader is an
// error of the unexpected-end kind, after what there was has been written.
IoResult<void> copy_file_contents(Reader& reader, ReadWriteSeek& writer, std::uint64_t n);

// Why the user may not write the file itself, or none when they may. A rename in a
// writable folder replaces a file whatever its own permissions say, so a copy is put
// in a file's place only when this finds nothing.
std::optional<support::IoError> write_refused(const std::filesystem::path& path);

struct OpenedFile {
  std::unique_ptr<File> file;
  bool with_given_mode = true;  // false: opened for reading only
};
// Opens with the given mode, else for reading only; when both fail, the second error.
IoResult<OpenedFile> open_file_fallback_read_only(OpenMode mode, const std::filesystem::path& path);

}  // namespace pdfkiln
