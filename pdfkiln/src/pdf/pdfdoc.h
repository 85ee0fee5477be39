#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::pdf {

// The single-byte code of a character in the library's PDFDocEncoding table, for text
// strings. Tab, CR, LF, the fi and fl ligatures, the superscript digits and Ä have no
// code here, so a text holding one is written as UTF-16, which readers take as well.
std::optional<std::uint8_t> pdfdoc_encode_char(char32_t character);

// The bytes of a PDF text string: PDFDocEncoding when every character has a code,
// else FE FF and the whole text in UTF-16BE. The text is UTF-8.
cos::Bytes text_string_bytes(std::string_view text);

// UTF-8 of a UTF-16 platform string (a file name); an unpaired surrogate becomes U+FFFD.
cos::Bytes lossy_utf8_bytes(std::span<const std::uint16_t> units);

}  // namespace pdfkiln::pdf
