/*
 * Builds PdfError values and renders them as user-facing or debug text. The factories fill only
 * the fields their kind uses and leave the others empty. Display and debug switch on the kind.
 */
#include "pdfkiln/src/pdferror.h"

#include <cstring>

namespace pdfkiln {
namespace {

// A text as a quoted string with escapes, as debug output shows texts.
std::string debug_quoted(std::string_view text) {
  // Escapes quotes and backslashes and writes LF as \n. Other bytes pass through unchanged.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

PdfError PdfError::unimplemented(std::string feature) {
  PdfError error(Kind::Unimplemented);
  error.feature_ = std::move(feature);
  return error;
}

PdfError PdfError::type_mismatch(const char* expected, const char* found) {
  PdfError error(Kind::TypeMismatch);
  error.expected_ = expected;
  error.found_ = found;
  return error;
}

std::string PdfError::display() const {
  switch (kind_) {
    case Kind::Encrypted:
      return "The file is encrypted.";
    case Kind::Unimplemented:
      return feature_ + " is not implemented.  Please contact support.";
    case Kind::TypeMismatch:
      return std::string("Type mismatch. Expected ") + expected_ + ", found " + found_ + ".";
    case Kind::BadNameTree:
      return "Bad name tree.";
  }
  // This point is reached only for a kind value outside the enumerators, and it then gives empty
  // text.
  return {};
}

std::string PdfError::debug() const {
  switch (kind_) {
    case Kind::Encrypted:
      return "Encrypted";
    case Kind::Unimplemented:
      return "Unimplemented(" + debug_quoted(feature_) + ")";
    case Kind::TypeMismatch:
      return "TypeMismatch { expected: " + debug_quoted(expected_) + ", found: " + debug_quoted(found_) + " }";
    case Kind::BadNameTree:
      return "BadNameTree";
  }
  return {};
}

bool operator==(const PdfError& a, const PdfError& b) {
  // The C strings are compared by content with strcmp, not by pointer, so equal texts from
  // different literals compare equal.
  return a.kind_ == b.kind_ && a.feature_ == b.feature_ && std::strcmp(a.expected_, b.expected_) == 0 &&
         std::strcmp(a.found_, b.found_) == 0;
}

}  // namespace pdfkiln
