/*
 * Supplies the character classes and text operations that template parsing and the rename options
 * rely on. DigitRunScore ranks digit runs as Bates-number candidates, and LineOf finds the trimmed
 * line around a segment. CollapsedText joins lines into one, and CleanedCopy strips characters
 * invalid in file names while leaving recognised codes whole. Every class is a fixed byte
 * comparison, independent of locale.
 */
#include "deskmill/src/core/templates/template_text.h"

#include <algorithm>

#include "deskmill/src/core/documents/file_names.h"

namespace deskmill {
namespace {

bool IsTemplateLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool IsTemplateBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsTemplateDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTemplatePunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

int DigitRunScore(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t length = end - begin;
  // Example: "Doc 000123" ending the text scores 101 for six digits, 39 for the blank before and
  // 41 for the end after, making 181.
  int score = length == 6 ? 101 : length == 7 ? 100 : 1;
  // The start of the text counts as a blank, as its end does below.
  const char before = begin == 0 ? ' ' : text[begin - 1];
  if (IsTemplateBlank(before)) {
    score += 39;
  } else if (IsTemplatePunctuation(before)) {
    score += 20;
  }
  if (end == text.size() || IsTemplateBlank(text[end])) {
    score += 41;
  } else if (IsTemplatePunctuation(text[end])) {
    score += 19;
  }
  return score;
}

TextRange LineOf(std::string_view text, const TemplateSegment& segment) {
  // Steps back to the nearest line break, then forward over blanks (breaks included), never past
  // the segment.
  std::size_t begin = segment.begin;
  while (begin > 0 && !IsTemplateLineBreak(text[begin])) --begin;
  while (begin < segment.begin && IsTemplateBlank(text[begin])) ++begin;

  std::size_t end = segment.end;
  while (end < text.size() && !IsTemplateLineBreak(text[end])) ++end;
  while (end > segment.end && IsTemplateBlank(text[end - 1])) --end;
  return {begin, end};
}

std::string CollapsedText(std::string_view text) {
  std::string collapsed;
  // Set by a break and cleared by the next non-blank, so a run of breaks and blanks yields a
  // single space.
  bool after_break = false;
  for (const char c : text) {
    if (IsTemplateLineBreak(c)) {
      after_break = true;
    } else if (!after_break) {
      collapsed += c;
    } else if (!IsTemplateBlank(c)) {
      collapsed += ' ';
      collapsed += c;
      after_break = false;
    }
  }
  return collapsed;
}

std::string CleanedCopy(std::string_view text, const std::vector<TemplateSegment>& segments,
                        std::size_t begin, std::size_t end) {
  std::string copy;
  // The segments lie in text order without overlapping: one pass along them keeps the
  // copy linear in a line of thousands of codes.
  auto next = std::ranges::lower_bound(segments, begin, {}, &TemplateSegment::begin);
  std::size_t pos = begin;
  while (pos < end) {
    while (next != segments.end() && next->begin < pos) ++next;
    // A segment reaching past end is not copied whole; its characters are filtered one by one
    // instead.
    if (next != segments.end() && next->begin == pos && next->end <= end) {
      copy.append(text.substr(next->begin, next->end - next->begin));
      pos = next->end;
    } else {
      if (!IsInvalidFileNameChar(text[pos])) copy += text[pos];
      ++pos;
    }
  }
  return copy;
}

}  // namespace deskmill
