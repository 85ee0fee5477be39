#pragma once

#include <string_view>

namespace Cos {

// An internal invariant of the library does not hold: writes "Assertion failed in
// <file>, line <line>:" and the expression on standard error, then stops the program.
[[noreturn]] void CosAssertFailed(const char* expression, const char* file, int line);

// The source file's own name, without its folders, as the report shows it.
constexpr const char* SourceFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return path.data() + (slash == std::string_view::npos ? 0 : slash + 1);
}

}  // namespace Cos

#define COS_ASSERT(expression)                                                        \
  ((expression) ? static_cast<void>(0)                                                \
                : ::Cos::CosAssertFailed(#expression, ::Cos::SourceFileName(__FILE__), \
                                         __LINE__))

// The same with the text to report given, for a condition that the code states in
// other words than the report.
#define COS_ASSERT_TEXT(condition, text) \
  ((condition) ? static_cast<void>(0)    \
               : ::Cos::CosAssertFailed(text, ::Cos::SourceFileName(__FILE__), __LINE__))
