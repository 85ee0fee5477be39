#include "deskmill/src/core/storage/temp_file_name.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/app/text.h"
#include "support/src/random_text.h"

namespace deskmill {
namespace {

// A random 32-bit number in lower-case hexadecimal without leading zeros.
std::wstring RandomLowerHex() {
  const std::string digits = support::random_text(8, "0123456789abcdef");
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
  return Utf8ToWide(digits.substr(first));
}

// The folder the standard library takes for temporary files ($TMPDIR, else /tmp), or
// a failure that names it: the library's own text names neither the folder nor the
// variable that chose it.
std::string TemporaryFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (!error) return folder.string();
  // The variables the library reads, in its order.
  std::string named = "/tmp";
  for (const char* const variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* const value = std::getenv(variable); value != nullptr && value[0] != '\0') {
      named = std::string(value) + " (named by " + variable + ")";
      break;
    }
  }
  throw WhatException("The temporary folder " + named +
                      ", where label sheets and exported logs are written, does not exist or is not a folder. "
                      "Create it, or start Numbrell with TMPDIR set to a folder that exists.");
}

}  // namespace

std::wstring TempFileName(std::wstring_view prefix, std::wstring_view extension) {
  const std::wstring folder = Utf8ToWide(TemporaryFolder());
  return JoinPath(folder, std::wstring(prefix) + RandomLowerHex() + std::wstring(extension));
}

}  // namespace deskmill
