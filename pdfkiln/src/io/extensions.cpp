#include "pdfkiln/src/io/extensions.h"

#include <cwctype>
#include <locale>
#include <stdexcept>

#include "support/src/text_encoding.h"

namespace pdfkiln {
namespace {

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

std::string lowercase_extension(const std::filesystem::path& path) {
  const std::filesystem::path extension = path.filename().extension();
  if (extension.empty()) return {};
  return to_lower(extension.string().substr(1));
}

std::optional<support::DocumentFormat> document_format(const std::filesystem::path& path) {
  const std::filesystem::path extension = path.filename().extension();
  if (extension.empty()) return std::nullopt;
  std::string lowered = extension.string().substr(1);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return support::document_format_of(lowered);
}

}  // namespace pdfkiln
