#pragma once

#include <exception>
#include <string>

namespace Cos {

// Carries a text given by its thrower; the desktop program throws it for a server's
// answer that a file is corrupt, not found or of an unknown format.
class ParseError : public std::exception {
 public:
  explicit ParseError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace Cos
