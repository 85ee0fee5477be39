#pragma once

// PDF token text of numbers, integers, names, literal strings and cross-reference
// lines, and the reverse readings. Text is bytes: no character set is converted here,
// and no locale is consulted, so a decimal comma can never reach a PDF file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "cosforge/src/xref_entry.h"

namespace Cos {

// Large enough for the fixed-point text of any finite double with six decimals.
using NumberTextBuffer = std::array<char, 328>;

// "%.6f" with trailing zeros and a bare point cut: 612, 0.5, 36.25, 0 (for 1e-7), -0.
// Returns the number of characters written; no terminator is written.
std::size_t FormatNumber(double value, NumberTextBuffer& buffer);
std::string NumberText(double value);
void WriteNumber(std::ostream& out, double value);

// Decimal digits; the stream's number base is left decimal.
void WriteInteger(std::ostream& out, std::int32_t value);
std::string IntegerText(std::int32_t value);

// "/" and the bytes, each delimiter, blank, control and byte above 0x7E as "#xx".
std::string NameText(std::string_view bytes);
void WriteName(std::ostream& out, std::string_view bytes);

// "(", the bytes with parentheses and backslashes escaped and other unprintable bytes
// as "\b" ... "\r" or three octal digits, ")".
std::string LiteralStringText(std::string_view bytes);
void WriteLiteralString(std::ostream& out, std::string_view bytes);

// "0000000017 00000 n": the 18 characters of a table line without its end of line.
// Only free and in-use entries have a line.
void WriteXRefEntry(std::ostream& out, const XRefEntry& entry);

}  // namespace Cos
