#pragma once

#include <exception>
#include <string>
#include <utility>

namespace support {

// An exception that shows the text it was made with. The libraries that throw rather
// than return errors derive their own classes from it, so that each keeps its own
// hierarchy to catch by.
class TextException : public std::exception {
 public:
  explicit TextException(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace support
