#include "deskmill/src/core/templates/template_highlight.h"

#include <string>

#include "deskmill/src/core/templates/stamp_template.h"
#include "deskmill/src/core/templates/template_counters.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

std::wstring WithoutLineFeedsAfterReturns(std::wstring_view text) {
  std::wstring kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && i > 0 && text[i - 1] == L'\r') continue;
    kept += text[i];
  }
  return kept;
}

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::wstring_view::size_type BoxTextLength(std::wstring_view text) { return WithoutLineFeedsAfterReturns(text).size(); }

std::vector<CharSpan> TemplateCodeSpans(std::wstring_view text) {
  const std::string utf8 = WideToUtf8(WithoutLineFeedsAfterReturns(text));
  TemplateCounters counters;
  StampTemplate parsed;
  parsed.Parse(utf8, counters);

  // The parser counts bytes; the box counts characters. Byte offsets map to the
  // character they fall in, so a code next to accented text is coloured exactly.
  std::vector<std::size_t> char_at_byte(utf8.size() + 1, 0);
  std::size_t chars = 0;
  for (std::size_t byte = 0; byte < utf8.size(); ++byte) {
    if (byte > 0 && !IsUtf8Continuation(utf8[byte])) ++chars;
    char_at_byte[byte] = chars;
  }
  char_at_byte[utf8.size()] = utf8.empty() ? 0 : chars + 1;

  std::vector<CharSpan> spans;
  for (const TemplateSegment& segment : parsed.segments())
    spans.push_back({char_at_byte[segment.begin], char_at_byte[segment.end]});
  return spans;
}

}  // namespace deskmill
