#pragma once

#include <string>
#include <string_view>

namespace deskmill {

// A fresh name in the temporary folder: `prefix`, a random 32-bit number in lower-case
// hexadecimal and `extension`, for label sheets and exported logs that are opened with
// the desktop's program. The number comes from the system's cryptographic source, so
// another user of the folder cannot guess it ahead. WhatException, naming the folder,
// when the temporary folder does not exist.
std::wstring TempFileName(std::wstring_view prefix, std::wstring_view extension);

}  // namespace deskmill
