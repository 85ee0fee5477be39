#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace test_support {

// A table row's description as the name GoogleTest and ctest give its test, which may
// hold letters and digits only: "a renamed PDF's undo" is ARenamedPDFsUndo, "rgb.jpg"
// RgbJpg.
inline std::string param_name(std::string_view description) {
  std::string name;
  bool word_start = true;
  for (const char c : description) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      name += word_start ? static_cast<char>(std::toupper(byte)) : c;
      word_start = false;
    } else if (c != '\'') {
      word_start = true;
    }
  }
  return name;
}

}  // namespace test_support
