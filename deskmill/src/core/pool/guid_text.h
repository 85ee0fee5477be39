#pragma once

#include <string>

namespace deskmill {

// A new random GUID in registry form without braces: 36 characters, upper-case
// hexadecimal digits in groups of 8-4-4-4-12 joined by hyphens. It identifies
// page-count requests.
std::string NewGuidText();

}  // namespace deskmill
