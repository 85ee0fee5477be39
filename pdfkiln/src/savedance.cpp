#include "pdfkiln/src/savedance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <locale>
#include <vector>

#include "support/src/document_extensions.h"
#include "support/src/random_text.h"
#include "support/src/text_encoding.h"

namespace pdfkiln {
namespace {

class ThreadRandomNames final : public RandomNameSource {
 public:
  std::string characters(std::size_t n) override { return support::random_lowercase_alnum(n); }
};

// Unicode lower-casing of one code point through the C.UTF-8 tables; only ASCII when
// that locale is missing. The tables are loaded only for the first code point beyond
// ASCII, so that a request for an ordinary ".pdf" does not read a dozen locale files.
char32_t lower_code_point(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  static const std::locale utf8 = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return static_cast<char32_t>(std::use_facet<std::ctype<wchar_t>>(utf8).tolower(static_cast<wchar_t>(c)));
}

std::string to_lower(std::string_view utf8) {
  std::string lowered;
  const std::u32string code_points = support::utf8_to_code_points(utf8);
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const char32_t c = code_points[i];
    if (c == U'\u0130') {
      // The one code point whose lower case is two: i and a combining dot above.
      lowered += "i\u0307";
    } else if (c == U'\u03A3') {
      // Capital sigma ends a word as the final form.
      const bool after_letter = i > 0 && std::iswalpha(static_cast<wint_t>(code_points[i - 1]));
      const bool before_letter = i + 1 < code_points.size() && std::iswalpha(static_cast<wint_t>(code_points[i + 1]));
      lowered += support::code_point_to_utf8(after_letter && !before_letter ? U'\u03C2' : U'\u03C3');
    } else {
      lowered += support::code_point_to_utf8(lower_code_point(c));
    }
  }
  return lowered;
}

}  // namespace

std::unique_ptr<RandomNameSource> random_name_source() { return std::make_unique<ThreadRandomNames>(); }

std::filesystem::path sibling_path(const std::filesystem::path& path, RandomNameSource& names) {
  std::string name;
  const std::filesystem::path file_name = path.filename();
  if (file_name.has_stem()) name = file_name.stem().string() + "-";
  name += names.characters(10);
  if (file_name.has_extension()) name += file_name.extension().string();
  return path.parent_path() / name;
}

std::string lowercase_extension(const std::filesystem::path& path) {
  const std::filesystem::path extension = path.filename().extension();
  if (extension.empty()) return {};
  return to_lower(extension.string().substr(1));
}

bool is_supported_extension(std::string_view extension) {
  return support::document_format_of(extension).has_value();
}

IoResult<void> copy_file_contents(Reader& reader, ReadWriteSeek& writer, std::uint64_t n) {
  std::vector<std::uint8_t> buffer(65536);
  std::uint64_t copied = 0;
  while (copied < n) {
    const std::size_t want = std::min<std::uint64_t>(n - copied, buffer.size());
    const std::size_t count = TRY(reader.read(std::span(buffer).first(want)));
    if (count == 0) return support::IoError::unexpected_eof();
    TRY(writer.write_all(std::span(buffer).first(count)));
    copied += count;
  }
  return {};
}

IoResult<OpenedFile> open_file_fallback_read_only(OpenMode mode, const std::filesystem::path& path) {
  auto first = File::open(path, mode);
  if (first.ok()) return OpenedFile{std::move(first).value(), true};
  auto second = File::open(path, OpenMode::ReadOnly);
  if (!second.ok()) return std::move(second).error();
  return OpenedFile{std::move(second).value(), false};
}

std::optional<support::IoError> write_refused(const std::filesystem::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return std::nullopt;
  return support::IoError::from_errno(errno);
}

}  // namespace pdfkiln
