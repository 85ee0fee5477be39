#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace deskmill {

// Character positions [begin, end) in a template box's text.
struct CharSpan {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const CharSpan&, const CharSpan&) = default;
};

// The text as a template box counts its characters: a carriage return followed by a
// line feed is one line break.
std::wstring_view::size_type BoxTextLength(std::wstring_view text);

// The spans of `text` that the template parser takes for codes, and the digit run that
// it takes for the Bates number, in order, as character positions of the box (a line
// break counting as one). These are shown coloured; the rest in the ordinary colour.
std::vector<CharSpan> TemplateCodeSpans(std::wstring_view text);

}  // namespace deskmill
