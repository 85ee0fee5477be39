#include "deskmill/src/core/pages/one_step_undo.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace deskmill
