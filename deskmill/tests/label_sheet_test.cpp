// Label sheets as PDF readers see them: pages per sheet, labels inside their cells,
// the alignment hint on every page, the document's objects, and files that appear
// only when complete.

#include <gtest/gtest.h>


#include <fmt/format.h>

#include "deskmill/src/core/labels/draw_label.h"
#include "deskmill/tests/label_sheet_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::CommandResult;

// Words numbers pages from 1, and matching is on the whole word, so the tests can assert a count
// of 1 to show that a label appears exactly once on its page.
std::vector<Word> WordsOnPage(const std::vector<Word>& words, int page, std::string_view text) {
  std::vector<Word> found;
  for (const Word& word : words) {
    if (word.page == page && word.text == text) found.push_back(word);
  }
  return found;
}

// Zero-pads to six digits, so 81 gives "ABC-000081". This matches the numbering that
// TwoLineSettings' template "ABC-000001" gives each label.
std::string BatesText(int number) { return fmt::format("ABC-{:06}", number); }

// Stock 0 holds 80 labels per sheet, so label 81 is the only label on page 2, in row 0, column 0.
TEST(LabelSheet, EightyOneLabelsOnStockZeroLeaveOneLabelAtTheTopLeftOfPageTwo) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  WriteSheet(path, TwoLineSettings(), Stock(0), OneEntry(81));
  EXPECT_EQ(PageCount(path), 2);
  const std::vector<Word> words = Words(path);
  const std::vector<Word> last = WordsOnPage(words, 2, BatesText(81));
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(Inside(last[0], CellOf(Stock(0), 0, 0), Stock(0).page_height));
  EXPECT_EQ(WordsOnPage(words, 2, "EXHIBIT").size(), 1u);
}

// 50 + 110 = 160 labels fill exactly two 80-label sheets. Each page must reference one stream
// directly, and the file must hold only those two streams.
TEST(LabelSheet, FullLastSheetGetsExactlyOneContentStream) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  WriteSheet(path, TwoLineSettings(), Stock(0), {{L"/a.pdf", 50}, {L"/b.pdf", 110}});
  const nlohmann::json objects = Objects(path);
  int pages = 0;
  int streams = 0;
  for (const auto& [key, object] : objects.items()) {
    if (object.contains("stream")) ++streams;
    if (object.contains("value") && object["value"].is_object() && object["value"].value("/Type", "") == "/Page") {
      ++pages;
      EXPECT_TRUE(object["value"].at("/Contents").is_string()) << key;  // one reference, not an array
    }
  }
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(streams, 2);
}

// With no entries the writer still produces a file that passes qpdf --check, has zero pages and
// starts with the PDF 1.4 header.
TEST(LabelSheet, EmptyListGivesZeroPages) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  const auto writer = WriteSheet(path, TwoLineSettings(), Stock(1), {});
  EXPECT_EQ(writer->totalLabels(), 0u);
  EXPECT_EQ(run_command("qpdf --check " + quoted(path)).exit_code, 0);
  EXPECT_EQ(PageCount(path), 0);
  EXPECT_EQ(read_file(path).rfind("%PDF-1.4\n", 0), 0u);
}

// 3000 labels over 100 pages means 30 per sheet on stock 1. The last label fills cell index 29,
// which is row 9, column 2, with three columns filled across then down.
TEST(LabelSheet, HundredSheetsWrittenAsTheyFillReadBackWhole) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  WriteSheet(path, TwoLineSettings(), Stock(1), {{L"/a.pdf", 1000}, {L"/b.pdf", 2000}});
  const CommandResult check = run_command("qpdf --check " + quoted(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(PageCount(path), 100);
  const std::vector<Word> words = Words(path);
  const std::vector<Word> last = WordsOnPage(words, 100, BatesText(3000));
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(Inside(last[0], CellOf(Stock(1), 9, 2), Stock(1).page_height));
}

// Going down first, label 20 ends column 0 at row 19, which implies 20 rows. Label 21 then starts
// column 1 at the top.
TEST(LabelSheet, NOrderFillsColumnsFirst) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  WriteSheet(path, TwoLineSettings(), Stock(0), OneEntry(21), LabelOrder::kDownThenAcross);
  const std::vector<Word> words = Words(path);
  const std::vector<Word> twentieth = WordsOnPage(words, 1, BatesText(20));
  const std::vector<Word> twenty_first = WordsOnPage(words, 1, BatesText(21));
  ASSERT_EQ(twentieth.size(), 1u);
  ASSERT_EQ(twenty_first.size(), 1u);
  EXPECT_TRUE(Inside(twentieth[0], CellOf(Stock(0), 19, 0), Stock(0).page_height));
  EXPECT_TRUE(Inside(twenty_first[0], CellOf(Stock(0), 0, 1), Stock(0).page_height));
}

// Two sheets of every stock: each label's lines inside its cell, the hint once per
// page at the foot, and the stock's page as the media box.
class EveryStock : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryStock, LabelsSitInTheirCellsWithTheHintAtTheFoot) {
  const std::size_t index = GetParam();
  const LabelLayout& layout = Stock(index);
  const int per_sheet = layout.rows * layout.columns;
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  // per_sheet + 3 fills page 1 exactly and puts three labels on page 2.
  WriteSheet(path, TwoLineSettings(), layout, OneEntry(static_cast<std::uint32_t>(per_sheet + 3)));

  const CommandResult check = run_command("qpdf --check " + quoted(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_EQ(PageCount(path), 2);

  const nlohmann::json objects = Objects(path);
  // Assumes the writer always numbers the media box array as object 3.
  const nlohmann::json& media_box = objects.at("obj:3 0 R").at("value");
  ASSERT_EQ(media_box.size(), 4u);
  EXPECT_EQ(media_box[0], 0);
  EXPECT_EQ(media_box[1], 0);
  EXPECT_NEAR(media_box[2].get<double>(), layout.page_width, 1e-5);
  EXPECT_NEAR(media_box[3].get<double>(), layout.page_height, 1e-5);

  const std::vector<Word> words = Words(path);
  for (int label = 0; label < per_sheet + 3; ++label) {
    // Zero-based label index to page and cell. For example, with 30 per sheet and 3 columns, label
    // 31 (index 30) goes to page 2, cell 0, which is row 0, column 0.
    const int page = 1 + label / per_sheet;
    const int cell = label % per_sheet;
    const LabelCell box = CellOf(layout, cell / layout.columns, cell % layout.columns);
    const std::vector<Word> number = WordsOnPage(words, page, BatesText(label + 1));
    ASSERT_EQ(number.size(), 1u) << "label " << label + 1;
    EXPECT_TRUE(Inside(number[0], box, layout.page_height)) << "label " << label + 1;
  }
  for (int page = 1; page <= 2; ++page) {
    // "EXHIBIT" is each label's first line, so its count equals the number of labels on that page.
    EXPECT_EQ(WordsOnPage(words, page, "EXHIBIT").size(), static_cast<std::size_t>(page == 1 ? per_sheet : 3));
    // The hint runs from "Labels" to "Dialog." on one line, centred on the page's foot.
    const std::vector<Word> first = WordsOnPage(words, page, "Labels");
    const std::vector<Word> last = WordsOnPage(words, page, "Dialog.");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    // The hint's midpoint must lie within 1 point of the page centre. Because pdftotext's y grows
    // downwards, a y_max above page_height − 4 puts the hint's foot within 4 points of the page
    // bottom.
    EXPECT_NEAR((first[0].x_min + last[0].x_max) / 2, layout.page_width / 2, 1);
    EXPECT_GT(first[0].y_max, layout.page_height - 4);
    EXPECT_LE(first[0].y_max, layout.page_height + kGlyphSlack);
  }

  // Renders page 1 of stocks 0, 3 and 12 to PNG in the build folder so they can be looked at.
  // Other stocks are only measured.
  if (index == 0 || index == 3 || index == 12) {
    const std::filesystem::path artifacts = std::filesystem::path(NUMBRELL_BINARY_DIR) / "test-output" / "label-sheets";
    std::filesystem::create_directories(artifacts);
    const std::string stem = (artifacts / fmt::format("stock-{:02}", index)).string();
    const CommandResult render =
        run_command("pdftoppm -png -r 100 -f 1 -l 1 -singlefile " + quoted(path) + " " + quoted(std::filesystem::path(stem)));
    EXPECT_EQ(render.exit_code, 0) << render.output;
    EXPECT_TRUE(std::filesystem::exists(stem + ".png"));
  }
}

// Runs the test once for each stock index from 0 to kLabelStockCount − 1.
INSTANTIATE_TEST_SUITE_P(Stocks, EveryStock, ::testing::Range<std::size_t>(0, kLabelStockCount));

// std::stoi reads the digits after "(" and stops at the space, so "Avery 5267 (80 labels)" gives
// 80. That count must equal the layout's rows × columns.
TEST(LabelSheet, StockTableKeepsItsOrderAndCounts) {
  for (const LabelStock& stock : LabelStocks()) {
    const std::wstring name(stock.name);
    const std::size_t open = name.find(L'(');
    EXPECT_EQ(std::stoi(name.substr(open + 1)), stock.layout->rows * stock.layout->columns);
  }
  // Pins the first and last entries, since other tests pick stocks by index.
  EXPECT_EQ(LabelStocks()[0].name, L"Avery 5267 (80 labels)");
  EXPECT_EQ(LabelStocks()[14].name, L"Avery L7656 (84 labels)");
}

}  // namespace
}  // namespace deskmill
