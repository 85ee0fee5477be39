/*
 * Tests that TemplateCodeSpans returns each bracketed code of a template as a half-open span of
 * characters, counting a line break (CRLF or LF) as one, and that BoxTextLength counts the same
 * way.
 */
#include "deskmill/src/core/templates/template_highlight.h"

#include <gtest/gtest.h>

namespace deskmill {
namespace {

TEST(TemplateHighlight, TheDigitRunOnTheSecondLineIsColouredWithTheLineBreakAsOneCharacter) {
  // "Tolliver vs. Tolliver" is 21 characters, the line break one more.
  EXPECT_EQ(TemplateCodeSpans(L"Tolliver vs. Tolliver\r\n000001"), (std::vector<CharSpan>{{22, 28}}));
  // A bare LF counts the same as CRLF, so the span is unchanged.
  EXPECT_EQ(TemplateCodeSpans(L"Tolliver vs. Tolliver\n000001"), (std::vector<CharSpan>{{22, 28}}));
  // 21 characters, one for the break and six digits: 28.
  EXPECT_EQ(BoxTextLength(L"Tolliver vs. Tolliver\r\n000001"), 28u);
}

TEST(TemplateHighlight, CodesOnEitherLineAreColouredExactly) {
  const std::wstring text = L"Page [page-number] of [page-count]\r\n[file-name]";
  // "[page-number]" is 13 characters, 5 to 18; after the CRLF counted as one, "[file-name]" starts
  // at 35.
  EXPECT_EQ(TemplateCodeSpans(text), (std::vector<CharSpan>{{5, 18}, {22, 34}, {35, 46}}));
  EXPECT_EQ(BoxTextLength(text), 46u);
}

TEST(TemplateHighlight, TextThatOnlyLooksLikeACodeStaysPlain) {
  EXPECT_TRUE(TemplateCodeSpans(L"[page-numbr] [file-name").empty());
  EXPECT_TRUE(TemplateCodeSpans(L"").empty());
}

TEST(TemplateHighlight, AccentedTextBeforeACodeShiftsItByCharactersNotBytes) {
  // "Müller-Lüdenscheid " is 19 characters but 21 bytes of UTF-8.
  EXPECT_EQ(TemplateCodeSpans(L"M\u00FCller-L\u00FCdenscheid [page-number]"), (std::vector<CharSpan>{{19, 32}}));
  // The emoji counts as one character and the space as another, so the 12-character code spans 2
  // to 14.
  EXPECT_EQ(TemplateCodeSpans(L"\U0001F4C4 [doc-number]"), (std::vector<CharSpan>{{2, 14}}));
}

TEST(TemplateHighlight, ALoneCarriageReturnStaysACharacter) {
  // Only CR followed by LF merges: a, two lone CRs, b and one break make 5.
  EXPECT_EQ(BoxTextLength(L"a\r\rb\r\n"), 5u);
  EXPECT_EQ(TemplateCodeSpans(L"a\r\r[page-number]"), (std::vector<CharSpan>{{3, 16}}));
}

}  // namespace
}  // namespace deskmill
