#pragma once

#include <string>

#include "support/src/error_chain.h"
#include "support/src/result.h"

namespace pdfkiln {

// A PDF the library cannot handle. Malformed input without a variant of its own is
// reported as an IoError of the invalid-input or invalid-data kind instead.
class PdfError {
 public:
  enum class Kind { Encrypted, Unimplemented, TypeMismatch, BadNameTree };

  static PdfError encrypted() { return PdfError(Kind::Encrypted); }
  static PdfError unimplemented(std::string feature);
  static PdfError type_mismatch(const char* expected, const char* found);
  static PdfError bad_name_tree() { return PdfError(Kind::BadNameTree); }

  Kind kind() const { return kind_; }
  const std::string& feature() const { return feature_; }
  const char* expected() const { return expected_; }
  const char* found() const { return found_; }

  std::string display() const;
  std::string debug() const;

  friend bool operator==(const PdfError& a, const PdfError& b);

 private:
  explicit PdfError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string feature_;
  const char* expected_ = "";
  const char* found_ = "";
};

inline std::string describe_error(const PdfError& error) { return error.display(); }

template <class T>
using PdfResult = support::Result<T, PdfError>;

using support::ErrorChain;
using support::IoError;
using support::IoKind;
using support::IoResult;
using support::Result;

}  // namespace pdfkiln
