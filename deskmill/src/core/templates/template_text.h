#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/templates/stamp_template.h"

// Character classes and text operations of templates. Classes follow the "C" locale
// whatever the user's, so a template reads the same everywhere.
namespace deskmill {

bool IsTemplateBlank(char c);
bool IsTemplateDigit(char c);
bool IsTemplatePunctuation(char c);

// How much the digit run [begin, end) looks like a Bates number: six- and seven-digit
// runs framed by blanks or punctuation score highest.
int DigitRunScore(std::string_view text, std::size_t begin, std::size_t end);

// The bytes [begin, end) of the line holding `segment`, without the blanks that
// surround it; never narrower than the segment itself.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};
TextRange LineOf(std::string_view text, const TemplateSegment& segment);

// The text on one line: every line break becomes one space before the next non-blank
// character, and the blanks after a break are dropped.
std::string CollapsedText(std::string_view text);

// The characters of [begin, end) that may stand in a file name, but every segment lying
// wholly inside copied as it is, so that codes keep their brackets and ":".
std::string CleanedCopy(std::string_view text, const std::vector<TemplateSegment>& segments,
                        std::size_t begin, std::size_t end);

}  // namespace deskmill
