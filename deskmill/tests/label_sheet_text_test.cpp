// What a label shows: templates in Western languages read back as typed, characters the
// fonts lack as "?" and named, and text too large for its cell set smaller so that it
// stays whole, as poppler reads it and as a render shows it.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

#include "deskmill/tests/label_sheet_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::CommandResult;

std::string CheckedText(const std::filesystem::path& pdf) {
  const CommandResult check = run_command("qpdf --check " + quoted(pdf));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const CommandResult text = run_command("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
  EXPECT_EQ(text.exit_code, 0) << text.output;
  return text.output;
}

struct TextCase {
  std::string name;
  std::string bates_template;  // UTF-8
  int font_index;
  std::string shown;  // what pdftotext reads
  UnshownCharacters unshown;
};

TEST(LabelText, NonAsciiTemplatesReadBackAsTyped) {
  const TextCase cases[] = {
      {"German", "Müller Straße ÄÖÜ äöü ABC000001", 4, "Müller Straße ÄÖÜ äöü ABC000001", {}},
      {"French", "Cæsar Œuvre élève garçon à île où ÿ Ÿ", 0, "Cæsar Œuvre élève garçon à île où ÿ Ÿ", {}},
      {"Spanish", "¿Señor Núñez? ¡Olé! [bates-number:0001]", 8, "¿Señor Núñez? ¡Olé! 0001", {}},
      {"EuroAndDashes", "Müller – ABC0001 € — „x“ ‚y‘ …", 5, "Müller – ABC0001 € — „x“ ‚y‘ …", {}},
      {"OutsideWinAnsi", "Ω Ж 日本 Ω Ä", 4, "? ? ?? ? Ä", {U'Ω', U'Ж', U'日', U'本'}},
      {"InvalidUtf8AndC1Control", "a\xff\xc2\x85z", 4, "a??z", {0xFFFD, 0x85}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    StampJob::Settings settings = TwoLineSettings();
    settings.bates_template = c.bates_template;
    settings.font_index = c.font_index;
    settings.font_size_in_points = 7;
    ScratchFolder folder;
    const auto path = folder / "labels.pdf";
    // The widest stock, so that every text fits at the chosen size.
    const auto writer = WriteSheet(path, settings, Stock(2), OneEntry(1));
    const std::string text = CheckedText(path);
    EXPECT_NE(text.find(c.shown + "\n"), std::string::npos) << text;
    EXPECT_EQ(writer->unshownCharacters(), c.unshown);
  }
}

TEST(LabelText, CharactersOutsideWinAnsiAreCountedOnceAcrossLabels) {
  StampJob::Settings settings = TwoLineSettings();
  settings.bates_template = "Ж[bates-number:001] Ω";
  ScratchFolder folder;
  const auto writer = WriteSheet(folder / "labels.pdf", settings, Stock(1), {{L"/a.pdf", 2}, {L"/b/日本.pdf", 1}});
  EXPECT_EQ(writer->unshownCharacters(), (UnshownCharacters{U'Ж', U'Ω'}));
}

// The ink of a PNG region as ImageMagick trims it: {x, y, width, height}, all 0 when blank.
struct InkBox {
  int x = 0, y = 0, width = 0, height = 0;
};

InkBox InkIn(const std::filesystem::path& png, int x, int y, int width, int height) {
  const CommandResult trim = run_command(fmt::format("convert {} -crop {}x{}+{}+{} +repage -trim -format '%w %h %X %Y' info:",
                                                     quoted(png), width, height, x, y));
  EXPECT_EQ(trim.exit_code, 0) << trim.output;
  std::istringstream fields(trim.output);
  InkBox box;
  fields >> box.width >> box.height >> box.x >> box.y;
  // An empty region trims to one pixel with the geometry's offset at -1.
  if (box.width <= 1 && box.height <= 1) return {};
  return box;
}

struct LongTextCase {
  std::string name;
  std::size_t stock;
  std::string bates_template;
  double chosen_size;
};

// Text larger than its cell is drawn smaller: the number whole inside the cell, by
// poppler's word boxes and by the ink of a render, which keeps clear of the cell's
// edges (a cut would run into them); never above the chosen size nor below 4 points.
TEST(LabelText, LongTextShrinksToKeepItsNumberWholeInsideTheCell) {
  const LongTextCase cases[] = {
      {"IssueExampleThirtyLabels", 1, "ABC000001 CONFIDENTIAL - SUBJECT TO PROTECTIVE ORDER", 12},
      {"WidestStock", 2, "ABC000001 CONFIDENTIAL - SUBJECT TO PROTECTIVE ORDER", 18},
      {"NarrowestStockTwoLines", 3, "ABC000001\r\nCONFIDENTIAL", 24},
      {"NarrowestStockTooTall", 3, "ABC000001\r\nVOL 1\r\nBOX 2\r\nPART 3", 12},
  };
  constexpr int kDpi = 144;
  constexpr double kPixelsPerPoint = kDpi / 72.0;
  const std::filesystem::path artifacts = std::filesystem::path(NUMBRELL_BINARY_DIR) / "test-output" / "label-fit";
  std::filesystem::create_directories(artifacts);
  for (const LongTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    StampJob::Settings settings = TwoLineSettings();
    settings.bates_template = c.bates_template;
    settings.font_size_in_points = c.chosen_size;
    ScratchFolder folder;
    const auto path = folder / "labels.pdf";
    const LabelLayout& layout = Stock(c.stock);
    WriteSheet(path, settings, layout, OneEntry(1));
    const std::string text = CheckedText(path);
    const LabelCell cell = CellOf(layout, 0, 0);

    const std::vector<Word> words = Words(path);
    const auto number = std::ranges::find(words, "ABC000001", &Word::text);
    ASSERT_NE(number, words.end()) << text;
    EXPECT_TRUE(Inside(*number, cell, layout.page_height));
    const std::string file = read_file(path);
    const std::smatch size = [&] {
      std::smatch match;
      std::regex_search(file, match, std::regex(R"(BatesFont1 ([0-9.]+) Tf\n[0-9.]+ TL\n\[ [^\n]*ABC)"));
      return match;
    }();
    ASSERT_FALSE(size.empty());
    EXPECT_LT(std::stod(size.str(1)), c.chosen_size);
    EXPECT_GE(std::stod(size.str(1)), 4);

    const std::string stem = (artifacts / c.name).string();
    const CommandResult render = run_command(fmt::format("pdftoppm -png -gray -r {} -f 1 -l 1 -singlefile {} {}", kDpi,
                                                         quoted(path), quoted(std::filesystem::path(stem))));
    ASSERT_EQ(render.exit_code, 0) << render.output;
    const int left = static_cast<int>(std::ceil(cell.x * kPixelsPerPoint));
    const int top = static_cast<int>(std::ceil((layout.page_height - cell.y - cell.height) * kPixelsPerPoint));
    const int width = static_cast<int>(std::floor(cell.width * kPixelsPerPoint));
    const int height = static_cast<int>(std::floor(cell.height * kPixelsPerPoint));
    const InkBox ink = InkIn(stem + ".png", left, top, width, height);
    EXPECT_GT(ink.width, 0) << "no ink in the cell";
    EXPECT_GT(ink.x, 0);
    EXPECT_GT(ink.y, 0);
    EXPECT_LT(ink.x + ink.width, width);
    EXPECT_LT(ink.y + ink.height, height);
  }
}

// The size DrawLabel writes for one line in a 100 by 30 point cell, distance 5.
double DrawnSize(std::string_view text, double chosen, int location) {
  const FontSizer sizer(&GetBaseFontMetrics(4), chosen, chosen);
  std::ostringstream out;
  DrawLabel(text, "F", sizer, {10, 10, 100, 30}, out, 5, location);
  std::smatch match;
  const std::string content = out.str();
  EXPECT_TRUE(std::regex_search(content, match, std::regex(R"(/F ([0-9.]+) Tf\n([0-9.]+) TL)"))) << content;
  EXPECT_EQ(match.str(1), match.str(2));
  return std::stod(match.str(1));
}

TEST(LabelText, FittedSizeStaysBetweenFourPointsAndTheChosenSize) {
  struct Case {
    std::string_view text;
    double chosen;
    int location;
    double drawn;
  };
  // "0000000000" is 5560/1000 em wide in Helvetica.
  const Case cases[] = {
      {"0000000000", 10, kBottomCenter, 10},      // 55.6 fits into 90
      {"0000000000", 20, kBottomCenter, 16.18},   // 90 / 5.56, rounded down
      {"0000000000", 20, kBottomLeft, 17.08},     // 95 / 5.56: one side keeps the distance
      {"0000000000", 30, kTopRight, 17.08},       // the width, not the height of 25, decides
      {"00", 40, kTopCenter, 25},                 // 30 - 5 high
      {"000000000000000000000000000000000000000000000000000000000000", 12, kBottomCenter, 4},  // cut
      {"000000000000000000000000000000000000000000000000000000000000", 3, kBottomCenter, 3},  // kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.chosen));
    EXPECT_DOUBLE_EQ(DrawnSize(c.text, c.chosen, c.location), c.drawn);
  }
}

}  // namespace
}  // namespace deskmill
