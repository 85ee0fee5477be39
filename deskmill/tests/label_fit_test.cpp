// A label sheet whose text would not show whole on its stock, even at the smallest size
// the labels shrink to, is refused before anything is written, naming the stock and
// the text: a label never loses its Bates number to the edge.

#include <gtest/gtest.h>

#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/labels/label_text_check.h"
#include "deskmill/tests/label_sheet_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;

constexpr std::string_view kProtectiveOrder = "ABC000001 CONFIDENTIAL - SUBJECT TO PROTECTIVE ORDER";

LabelSheetWriter Writer(const StampJob::Settings& settings, std::size_t stock, std::vector<LabelEntry> entries) {
  return LabelSheetWriter(std::make_unique<StampJob>(settings), Stock(stock), std::move(entries), L"/nowhere.pdf",
                          LabelOrder::kAcrossThenDown);
}

StampJob::Settings Settings(std::string_view bates_template, double size, int location) {
  StampJob::Settings settings;
  settings.bates_template = bates_template;
  settings.location_code = location;
  settings.distance_in_points = 0.2 * 72;
  settings.font_index = 4;  // Helvetica
  settings.font_size_in_points = size;
  return settings;
}

TEST(LabelFit, TextsThatCannotShowWholeAreFoundBeforeTheSheet) {
  struct Case {
    std::string name;
    std::string bates_template;
    double size;
    int location;
    std::size_t stock;
    std::vector<LabelEntry> entries;
    std::optional<std::string> refused;
  };
  const std::string long_name = "/d/" + std::string(40, 'x') + ".pdf";
  const Case cases[] = {
      // About 125 points wide at 4 points: neither 54 nor 130 points leave that room.
      {"ProtectiveOrderOnAvery5418", std::string(kProtectiveOrder), 12, kBottomCenter, 3, OneEntry(36),
       std::string(kProtectiveOrder)},
      {"ProtectiveOrderOnAvery5418Right", std::string(kProtectiveOrder), 12, kBottomRight, 3, OneEntry(1),
       std::string(kProtectiveOrder)},
      {"ProtectiveOrderOnL7656", std::string(kProtectiveOrder), 12, kBottomCenter, 14, OneEntry(1),
       std::string(kProtectiveOrder)},
      {"ProtectiveOrderOnAvery5261", std::string(kProtectiveOrder), 12, kBottomCenter, 2, OneEntry(1), std::nullopt},
      {"ShortNumberOnAvery5418", "ABC000001", 12, kBottomCenter, 3, OneEntry(1), std::nullopt},
      {"TwoLinesOnAvery5418", "ABC000001\r\nVOL 1", 24, kBottomCenter, 3, OneEntry(1), std::nullopt},
      // 32 points at 4 points: more than the 25.2 that the distance of 0.2 inches leaves.
      {"LongSecondLineOnAvery5418", "ABC000001\r\nCONFIDENTIAL", 24, kBottomCenter, 3, OneEntry(1),
       "ABC000001\r\nCONFIDENTIAL"},
      // Eight lines of 4 points and the distance are taller than 36 points.
      {"TooManyLinesOnAvery5418", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", 12, kTopLeft, 3, OneEntry(1),
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"},
      // Only the second document's name is too long; its own text is named.
      {"SecondDocumentsName", "[file-name] 0001", 10, kBottomCenter, 3,
       {{L"/d/a.pdf", 2}, {Utf8ToWide(long_name), 1}}, std::string(40, 'x') + " 0003"},
      // The last label's number grows a digit past the room only at the third label.
      {"LastNumberKeepsItsWidth", "ABCDEF 9999999998", 4, kBottomLeft, 3, OneEntry(2), std::nullopt},
      {"LastNumberGrowsPastTheRoom", "ABCDEF 9999999998", 4, kBottomLeft, 3, OneEntry(3), "ABCDEF 10000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LabelSheetWriter writer = Writer(Settings(c.bates_template, c.size, c.location), c.stock, c.entries);
    EXPECT_EQ(writer.FirstTextThatCannotFit(), c.refused);
  }
}

TEST(LabelFit, RefusalNamesTheStockAndTheTextOnOneLine) {
  const LabelSheetWriter writer = Writer(Settings("EXHIBIT\r\n" + std::string(kProtectiveOrder), 12, kBottomCenter), 3,
                                         OneEntry(1));
  try {
    RefuseLabelsThatCannotFit(writer, LabelStocks()[3].name);
    FAIL() << "not refused";
  } catch (const LabelTextTooLargeError& refusal) {
    const std::string text = refusal.what();
    EXPECT_NE(text.find("\"EXHIBIT / " + std::string(kProtectiveOrder) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("Avery 5418 (36 labels)"), std::string::npos) << text;
    EXPECT_NE(text.find("even at 4 points"), std::string::npos) << text;
  }
  EXPECT_NO_THROW(RefuseLabelsThatCannotFit(Writer(Settings("ABC000001", 12, kBottomCenter), 3, OneEntry(1)),
                                            LabelStocks()[3].name));
}

// What the check lets through, the label draws whole: the text is set at no less than
// 4 points and stays inside its room.
TEST(LabelFit, TextThatJustFitsIsDrawnAtTheSmallestSizeInsideItsRoom) {
  const FontSizer sizer(&GetBaseFontMetrics(4), 12, 12);
  const std::string text = "0000000000";  // 5.56 em: 22.24 points at 4 points
  // Cells just wider and just narrower than that and the distance of 5, centred (both
  // sides) and on the left (one side).
  EXPECT_TRUE(FitsInLabel(text, sizer, 32.25, 30, 5, kBottomCenter));
  EXPECT_FALSE(FitsInLabel(text, sizer, 32.23, 30, 5, kBottomCenter));
  EXPECT_TRUE(FitsInLabel(text, sizer, 27.25, 30, 5, kBottomLeft));
  EXPECT_FALSE(FitsInLabel(text, sizer, 27.23, 30, 5, kBottomLeft));
  // Four points high and the distance.
  EXPECT_TRUE(FitsInLabel(text, sizer, 100, 9, 5, kTopRight));
  EXPECT_FALSE(FitsInLabel(text, sizer, 100, 8.9, 5, kTopRight));
}

}  // namespace
}  // namespace deskmill
