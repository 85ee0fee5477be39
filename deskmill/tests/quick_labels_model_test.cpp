/*
 * Tests QuickLabelsModel, which reads a label count and a paper choice from a CRWRegistry when it
 * is built, checks a typed count in Accept and stores what it takes, along with ReadBatesOptions
 * and WriteBatesOptions. Each test starts on an empty store in its own scratch folder, and a
 * second model built on the same store shows what the first one kept.
 */
#include "deskmill/src/core/labels/quick_labels_model.h"

#include <gtest/gtest.h>

#include "deskmill/src/core/pages/bates_options.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

class QuickLabels : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_;
  CRWRegistry registry_{scratch_.path() / "1.0.reg"};
};

TEST_F(QuickLabels, StartsWithOneLabelOnTheFirstStock) {
  const QuickLabelsModel dialog(registry_);
  // With an empty store, LabelCount defaults to 1 and LabelPaper to 0.
  EXPECT_EQ(dialog.labelCount(), 1);
  EXPECT_EQ(dialog.paper(), 0);
}

TEST_F(QuickLabels, ACountIsTakenAndKeptForTheNextTime) {
  QuickLabelsModel dialog(registry_);
  // Surrounding spaces are trimmed and nullopt means the count was taken; the second argument is
  // the paper index that gets stored.
  EXPECT_EQ(dialog.Accept(L" 250 ", 12), std::nullopt);
  const std::vector<LabelEntry> labels = dialog.Labels();
  ASSERT_EQ(labels.size(), 1u);
  // A quick label has no document path.
  EXPECT_EQ(labels[0].path, L"");
  EXPECT_EQ(labels[0].label_count, 250u);
  const QuickLabelsModel next(registry_);
  // A new model on the same store reads back the count and the paper the first one stored.
  EXPECT_EQ(next.labelCount(), 250);
  EXPECT_EQ(next.paper(), 12);
}

TEST_F(QuickLabels, RefusedCountsAreStillKept) {
  struct Case {
    std::wstring_view text;
    std::wstring_view refusal;
    std::int32_t kept;
  };
  // Numbers outside 1 to 2000000000 get the range message but are stored anyway; text that is not
  // a number gets "Enter an integer." and leaves the stored 7.
  const Case cases[] = {
      {L"0", L"Enter an integer between 1 and 2000000000.", 0},
      {L"-4", L"Enter an integer between 1 and 2000000000.", -4},
      {L"2000000001", L"Enter an integer between 1 and 2000000000.", 2000000001},
      {L"ten", L"Enter an integer.", 7},
      {L"", L"Enter an integer.", 7},
  };
  for (const Case& c : cases) {
    // Both values are reset on each pass because the case before may have written the count.
    registry_.WriteDword("LabelCount", 7);
    registry_.WriteDword("LabelPaper", 3);
    QuickLabelsModel dialog(registry_);
    const std::optional<PageMessage> refusal = dialog.Accept(c.text, 9);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text, c.refusal);
    const QuickLabelsModel next(registry_);
    EXPECT_EQ(next.labelCount(), c.kept) << "shown the next time";
    // Paper 9 was passed in, but a refused count stops Accept before the paper is stored.
    EXPECT_EQ(next.paper(), 3) << "the stock is not taken past a refused count";
  }
}

TEST_F(QuickLabels, AStockTheListLacksIsNoChoice) {
  registry_.WriteDword("LabelPaper", 15);
  // Index 15 is past the stock list, so the model shows no choice (-1).
  EXPECT_EQ(QuickLabelsModel(registry_).paper(), -1);
}

TEST_F(QuickLabels, OptionsRoundTripThroughTheStore) {
  // An empty store yields default-built options.
  EXPECT_EQ(ReadBatesOptions(registry_), BatesOptionValues{});
  const BatesOptionValues options{true, LabelOrder::kDownThenAcross};
  WriteBatesOptions(registry_, options);
  EXPECT_EQ(ReadBatesOptions(registry_), options);
  // kDownThenAcross is stored as 1; the fallback of 9 is not used because the value exists.
  EXPECT_EQ(registry_.ReadDword("label_layout", 9), 1u);
}

}  // namespace
}  // namespace deskmill
