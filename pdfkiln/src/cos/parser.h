#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "pdfkiln/src/io/reader.h"
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/parsestate.h"

// A forgiving reader of PDF syntax: malformed input is logged as a warning with the
// parse position and read on with the nearest sound value. Only an indirect object
// without an object and a trailer without a dictionary fail.
namespace pdfkiln::cos {

struct ParsedObject {
  Object object;
  bool digits_only = false;  // a number written with the digits 0-9 alone
};

struct ParsedNumber {
  Number value = 0.0;
  bool digits_only = false;
  bool valid = true;  // false: the text was no number (the value is then 0)
};

struct IndirectObject {
  IndirectId id;
  Object object;
};

struct PdfHeader {
  std::uint64_t offset = 0;  // where "%PDF-" starts
  std::uint8_t major = 1;
  std::uint8_t minor = 0;
};

// Checks for a keyword without ever failing or backing up; a wrong word is consumed whole.
void expect_keyword(std::string_view keyword, std::string_view message, ParseState& state);

ParsedNumber parse_number(ParseState& state);
Name parse_name(ParseState& state);                   // lookahead "/"
Bytes parse_literal_string(ParseState& state);        // lookahead "("
Bytes parse_hex_string(ParseState& state);            // lookahead: the byte after "<"
Array parse_array(ParseState& state);                 // lookahead "["
Dictionary parse_dictionary(ParseState& state);       // lookahead: the second "<" of "<<"

// Objects until something that starts none; "n g R" is folded into a reference. With
// `wanted`, reading stops as soon as the first that many objects are settled (the
// sequence may then hold up to two more).
std::vector<Object> parse_object_sequence(ParseState& state,
                                          std::size_t wanted = std::numeric_limits<std::size_t>::max());
// Nothing, without consuming, when the lookahead cannot start an object.
std::optional<ParsedObject> parse_object(ParseState& state);

// "n g obj ... endobj", or a stream dictionary with the offset of its data. The error is
// of the invalid-input kind without a text.
IoResult<IndirectObject> parse_indirect_object(ParseState& state);
IoResult<Dictionary> parse_trailer(ParseState& state);

// Looks for "%PDF-" in one read of up to 4096 bytes.
std::optional<PdfHeader> read_header(Reader& reader);

}  // namespace pdfkiln::cos
