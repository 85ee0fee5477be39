#pragma once

#include <cstdint>

namespace pdfkiln::cos {

// NUL, TAB, LF, FF, CR and SPACE: what the text filters skip between digits.
constexpr bool is_pdf_whitespace(std::uint8_t byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

}  // namespace pdfkiln::cos
