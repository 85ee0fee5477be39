#include "deskmill/src/core/pages/one_step_undo.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace deskmill {
namespace {

TEST(OneStepUndo, UndoBringsBackTheTextBeforeTheLastEditAndAgainTheEdit) {
  OneStepUndo undo;
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(undo.Undo(), std::nullopt);

  undo.Reset(L"000001");
  EXPECT_FALSE(undo.CanUndo()) << "the program's own text is no edit";
  undo.Changed(L"000001");
  EXPECT_FALSE(undo.CanUndo()) << "a notice that changes nothing is no edit";
  // Typing is one edit until it ends.
  undo.Changed(L"0000012");
  undo.Changed(L"00000123");
  ASSERT_TRUE(undo.CanUndo());
  EXPECT_EQ(undo.Undo(), L"000001");
  EXPECT_EQ(undo.Undo(), L"00000123");
  EXPECT_EQ(undo.Undo(), L"000001");

  // After an undo, or once an edit has ended, the next change is an edit of its own.
  undo.Changed(L"A-000001");
  EXPECT_EQ(undo.Undo(), L"000001");
  undo.Changed(L"B000001");
  undo.EndEdit();
  undo.Changed(L"B00000");
  EXPECT_EQ(undo.Undo(), L"B000001");

  // A text the program shows drops what could have been undone.
  undo.Reset(L"Tolliver vs. Tolliver\n000001");
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_EQ(undo.Undo(), std::nullopt);
  undo.Changed(L"");
  EXPECT_EQ(undo.Undo(), L"Tolliver vs. Tolliver\n000001");
}

// Types `text` after what the box shows, one character at a time.
void Type(OneStepUndo& undo, std::wstring shown, std::wstring_view text) {
  for (const wchar_t c : text) undo.Changed(shown += c);
}

TEST(OneStepUndo, AnEditEndsWhereTheNextWordOrAnotherPlaceBegins) {
  struct Case {
    const char* name;
    std::wstring shown;
    std::vector<std::wstring> changes;
    std::wstring undone;
  };
  const Case cases[] = {
      {"a word after a blank", L"", {L"A", L"AB", L"ABC", L"ABC ", L"ABC 0", L"ABC 00"}, L"ABC "},
      {"a word after a line break", L"ABC", {L"ABC\n", L"ABC\nD"}, L"ABC\n"},
      // Typing over the whole text, which the box reports as a deletion and insertions.
      {"typing over the whole text", L"Tolliver vs. Tolliver\n000001", {L"", L"A", L"AB", L"ABC"},
       L"Tolliver vs. Tolliver\n000001"},
      {"deleting back, then typing on", L"000001", {L"00000", L"0000", L"00009"}, L"000001"},
      {"a change elsewhere", L"ABC 000001", {L"ABC 0000012", L"XABC 0000012"}, L"ABC 0000012"},
      {"deleting forwards", L"ABC000001", {L"BC000001", L"C000001", L"000001"}, L"ABC000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneStepUndo undo;
    undo.Reset(c.shown);
    for (const std::wstring& change : c.changes) undo.Changed(change);
    EXPECT_EQ(undo.Undo(), c.undone);
    EXPECT_EQ(undo.Undo(), c.changes.back());
  }
  OneStepUndo undo;
  undo.Reset(L"");
  Type(undo, L"", L"CONFIDENTIAL ABC000001");
  EXPECT_EQ(undo.Undo(), L"CONFIDENTIAL ");
}

}  // namespace
}  // namespace deskmill
