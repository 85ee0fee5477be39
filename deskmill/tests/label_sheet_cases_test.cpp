// The label writer's settings at their edges, one table: distances that do not fit,
// a label count of 0, alternating sides, two-line text, rename templates, another font
// and a point size of 0; and label files that cannot be written.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "cosforge/src/cosconv.h"
#include "cosforge/src/errors.h"
#include "deskmill/src/core/labels/draw_label.h"
#include "deskmill/tests/label_sheet_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::CommandResult;

// Tolerance for word positions measured by pdftotext from the written file, in the layout's units.
constexpr double kSlack = kGlyphSlack;

// Handed to a case's check; the references stay valid only while Holds runs, since the test body
// owns the writer.
struct Written {
  std::filesystem::path path;
  const LabelSheetWriter& writer;
  const LabelLayout& layout;
};

// name becomes the test's name; adjust changes TwoLineSettings before the sheet is written; check
// inspects the result.
struct SheetCase {
  std::string name;
  std::size_t stock;
  std::function<void(StampJob::Settings&)> adjust;
  std::vector<LabelEntry> entries;
  std::function<void(const Written&)> check;
};

// Labels count from 0 across then down: with 3 columns, label 7 is row 7 / 3 = 2, column 7 % 3 =
// 1.
LabelCell CellOfLabel(const LabelLayout& layout, int label) {
  return CellOf(layout, label / layout.columns, label % layout.columns);
}

// A duplicate fails the test but keeps the last match; a missing word throws, so a caller never
// dereferences null.
const Word& OnlyWord(const std::vector<Word>& words, std::string_view text) {
  const Word* found = nullptr;
  for (const Word& word : words) {
    if (word.text == text) {
      EXPECT_EQ(found, nullptr) << text;
      found = &word;
    }
  }
  if (!found) throw std::runtime_error("no word " + std::string(text));
  return *found;
}

// The words pdftotext places inside the label's cell, the hint being outside every cell.
std::vector<Word> WordsInCell(const std::vector<Word>& words, const LabelCell& cell, double page_height) {
  std::vector<Word> inside;
  for (const Word& word : words) {
    if (Inside(word, cell, page_height)) inside.push_back(word);
  }
  return inside;
}

const nlohmann::json& PrivateDict(const nlohmann::json& objects) {
  // Object "obj:1 0 R" is the catalog in qpdf's JSON; both /PieceInfo and the program's entry
  // under it are dereferenced because either may be indirect.
  return Deref(objects, Deref(objects, objects.at("obj:1 0 R").at("value").at("/PieceInfo")).at("/Numbrell"));
}

// Compared exactly: the job reports the distance the writer settled on, 10 kept, 20 and -3 both
// replaced by 8.
void ExpectDistance(const Written& written, double distance) { EXPECT_EQ(written.writer.job().distance(), distance); }

void ExpectAlternatingSides(const Written& written) {
  const std::vector<Word> words = Words(written.path);
  const double distance = written.writer.job().distance();
  // Labels 1, 3, 5 of the first document on the left, 2 and 4 on the right; the second
  // document starts on the left again.
  const std::vector<bool> on_left{true, false, true, false, true, true, false};
  for (int label = 0; label < 7; ++label) {
    const Word& word = OnlyWord(words, fmt::format("ABC-{:06}", label + 1));
    const LabelCell cell = CellOfLabel(written.layout, label);
    if (on_left[static_cast<std::size_t>(label)]) {
      EXPECT_NEAR(word.x_min, cell.x + distance, kSlack) << "label " << label + 1;
    } else {
      EXPECT_NEAR(word.x_max, cell.x + cell.width - distance, kSlack) << "label " << label + 1;
    }
    // Bottom: the last line's baseline lies the distance above the cell's foot; the
    // word's box reaches below it by the font's descent.
    const double baseline = written.layout.page_height - cell.y - distance;
    EXPECT_GE(word.y_max, baseline) << "label " << label + 1;
    // y_max is the bottom of the word's box, which lies below the baseline by the font's descent;
    // 2.5 bounds that descent.
    EXPECT_LT(word.y_max, baseline + 2.5) << "label " << label + 1;
  }
}

void ExpectTopCentredLines(const Written& written) {
  const std::vector<Word> words = Words(written.path);
  const LabelCell cell = CellOfLabel(written.layout, 0);
  const double centre = cell.x + cell.width / 2;
  for (const std::string_view text : {"EXHIBIT", "ABC-000001"}) {
    const Word& word = OnlyWord(words, text);
    // Centred to within 0.5, looser than kSlack because the centre averages two measured edges.
    EXPECT_NEAR((word.x_min + word.x_max) / 2, centre, 0.5) << text;
  }
  // The first baseline one leading (the point size, 9) plus the distance below the top.
  const std::string file = read_file(written.path);
  // Formatted with Cos::NumberText so the number matches the text the writer puts before the cm
  // operator.
  const std::string baseline = " " + Cos::NumberText(cell.y + cell.height - 4 - 9) + " cm\n";
  EXPECT_NE(file.find(baseline), std::string::npos) << baseline;
}

void ExpectEmptyPageLabelTree(const Written& written) {
  const nlohmann::json objects = Objects(written.path);
  const nlohmann::json& catalog = objects.at("obj:1 0 R").at("value");
  const nlohmann::json& nums = catalog.at("/PageLabels").at("/Nums");
  // qpdf's JSON writes an indirect reference as a string such as "12 0 R".
  ASSERT_TRUE(nums.is_string()) << "an indirect array";
  EXPECT_EQ(Deref(objects, nums), nlohmann::json::array());
  // qpdf leaves a key whose value is a null out of its JSON, so the backup is read
  // from the file: the private dictionary refers to an object that is a null.
  const std::string file = read_file(written.path);
  const std::smatch backup = [&] {
    std::smatch match;
    // The catalog's /PageLabels is a direct dictionary (read above with .at), so the first
    // "/PageLabels N 0 R" in the file is the backup's reference.
    std::regex_search(file, match, std::regex(R"(/PageLabels (\d+) 0 R)"));
    return match;
  }();
  ASSERT_FALSE(backup.empty()) << file;
  EXPECT_TRUE(std::regex_search(file, std::regex("\n" + backup.str(1) + R"( 0 obj\s+null\s+endobj)"))) << file;
  EXPECT_TRUE(PrivateDict(objects).is_object());
}

void ExpectOwnFileName(const Written& written) {
  const nlohmann::json objects = Objects(written.path);
  // qpdf's JSON prefixes text strings with u:; the name stored is the sheet's own path, not the
  // rename template's output.
  EXPECT_EQ(PrivateDict(objects).at("/FileName"), "u:" + written.path.string());
}

void ExpectObliqueFontForLabelsAndHint(const Written& written) {
  const nlohmann::json objects = Objects(written.path);
  const nlohmann::json& fonts = PrivateDict(objects).at("/Fonts");
  ASSERT_EQ(fonts.size(), 1u);
  const nlohmann::json& font = Deref(objects, fonts[0]);
  EXPECT_EQ(font.at("/BaseFont"), "/Helvetica-Oblique");
  EXPECT_EQ(font.at("/FirstChar"), 32);
  EXPECT_EQ(font.at("/LastChar"), 255);
  const std::string file = read_file(written.path);
  EXPECT_NE(file.find("/BatesFont1 8 Tf"), std::string::npos);
  // One font resource serves both sizes in the content, 8 and 9, so the labels and the hint share
  // it.
  EXPECT_NE(file.find("/BatesFont1 9 Tf"), std::string::npos);
}

void ExpectNoFontAndFiniteNumbers(const Written& written) {
  const CommandResult check = run_command("qpdf --check " + quoted(written.path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const nlohmann::json objects = Objects(written.path);
  EXPECT_FALSE(PrivateDict(objects).contains("/Fonts"));
  for (const auto& [key, object] : objects.items()) {
    // qpdf's JSON keeps a plain object under value and a stream's dictionary under stream.dict.
    const nlohmann::json& value = object.contains("value") ? object["value"] : object["stream"]["dict"];
    // Arrays, numbers and names have no /Type to check.
    if (!value.is_object()) continue;
    EXPECT_NE(value.value("/Type", ""), "/Font") << key;
    if (value.value("/Type", "") == "/Page") {
      EXPECT_FALSE(value.at("/Resources").at("/Font").contains("/BatesFont1"));
    }
  }
  const std::string file = read_file(written.path);
  // A zero size must not leave non-finite numbers in the content.
  EXPECT_EQ(file.find("nan"), std::string::npos);
  EXPECT_EQ(file.find("inf"), std::string::npos);
}

// More sheets than one page-tree node holds: the tree is written in parts as the sheets
// go to the file, and the file still reads as every sheet in order.
void ExpectEverySheetInOrder(const Written& written) {
  const CommandResult check = run_command("qpdf --check " + quoted(written.path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  // Stock 1 holds 30 labels: 30 * 1025 + 1 labels fill 1025 sheets and put one on sheet 1026.
  EXPECT_EQ(PageCount(written.path), 1026);
  const auto page_text = [&](int page) {
    return run_command(fmt::format("pdftotext -q -f {0} -l {0} {1} -", page, quoted(written.path))).output;
  };
  EXPECT_NE(page_text(1).find("ABC-000001"), std::string::npos);
  // Sheet 1024 ends with label 1024 * 30 = 30720, and 30721 opens sheet 1025.
  EXPECT_NE(page_text(1024).find("ABC-030720"), std::string::npos);
  EXPECT_NE(page_text(1025).find("ABC-030721"), std::string::npos);
  // The single label on the last sheet is 1025 * 30 + 1 = 30751.
  EXPECT_NE(page_text(1026).find("ABC-030751"), std::string::npos);
}

const std::vector<SheetCase>& Cases() {
  // A function-local static is built at its first call, which lets INSTANTIATE_TEST_SUITE_P size
  // the range during static initialisation and the test body index the same vector.
  static const std::vector<SheetCase> cases{
      {"DistanceTenFitsStockThree", 3, [](auto& s) { s.distance_in_points = 10; }, OneEntry(2),
       [](const Written& w) { ExpectDistance(w, 10); }},
      {"DistanceTwentyTooTallForStockThree", 3, [](auto& s) { s.distance_in_points = 20; }, OneEntry(2),
       [](const Written& w) { ExpectDistance(w, 8); }},
      {"NegativeDistance", 3, [](auto& s) { s.distance_in_points = -3; }, OneEntry(2),
       [](const Written& w) { ExpectDistance(w, 8); }},
      {"LabelCountZeroStillGetsOneLabel", 1, [](auto&) {}, {{L"/a.pdf", 0}, {L"/b.pdf", 2}},
       [](const Written& w) {
         // totalLabels sums the entries' counts as given, 0 + 2, while the sheet draws ABC-000001
         // in the first cell and ABC-000003 in the third.
         EXPECT_EQ(w.writer.totalLabels(), 2u);
         const std::vector<Word> words = Words(w.path);
         EXPECT_TRUE(Inside(OnlyWord(words, "ABC-000001"), CellOfLabel(w.layout, 0), w.layout.page_height));
         EXPECT_TRUE(Inside(OnlyWord(words, "ABC-000003"), CellOfLabel(w.layout, 2), w.layout.page_height));
         // The Bates counter ends one past the last number drawn, 3.
         EXPECT_EQ(w.writer.job().counters().Get(kBatesNumber), 4);
       }},
      {"AlternateFromBottomLeft", 1,
       [](auto& s) {
         s.location_code = kBottomLeft;
         // With alternate set, sides switch label by label, starting from bottom-left.
         s.alternate = true;
       },
       {{L"/a.pdf", 5}, {L"/b.pdf", 2}}, ExpectAlternatingSides},
      {"TopCenterTwoLines", 1, [](auto& s) { s.location_code = kTopCenter; }, OneEntry(1), ExpectTopCentredLines},
      {"PageRenameTemplate", 1, [](auto& s) { s.page_rename_template = "P-0001"; }, OneEntry(1),
       ExpectEmptyPageLabelTree},
      {"DocumentRenameTemplate", 1, [](auto& s) { s.document_rename_template = "DOC-0001"; }, OneEntry(1),
       ExpectOwnFileName},
      {"FontIndexSix", 1, [](auto& s) { s.font_index = 6; }, OneEntry(2), ExpectObliqueFontForLabelsAndHint},
      {"DocumentNumberAdvancesPerEntry", 1, [](auto& s) { s.bates_template = "D[doc-number]/[doc-count]"; },
       {{L"/a.pdf", 1}, {L"/b.pdf", 2}, {L"/c.pdf", 1}},
       [](const Written& w) {
         const std::vector<Word> words = Words(w.path);
         // doc-number advances per entry and doc-count is the 3 entries, so b.pdf's two labels
         // both read D2/3.
         const std::vector<std::string_view> expected{"D1/3", "D2/3", "D2/3", "D3/3"};
         for (std::size_t label = 0; label < expected.size(); ++label) {
           const std::vector<Word> in_cell = WordsInCell(words, CellOfLabel(w.layout, static_cast<int>(label)),
                                                         w.layout.page_height);
           // Exactly one word per cell: the label text and nothing else, the hint lying outside
           // every cell.
           ASSERT_EQ(in_cell.size(), 1u) << "label " << label + 1;
           EXPECT_EQ(in_cell[0].text, expected[label]) << "label " << label + 1;
         }
       }},
      {"PointSizeZero", 1, [](auto& s) { s.font_size_in_points = 0; }, OneEntry(2), ExpectNoFontAndFiniteNumbers},
      {"QuickLabelsOnMoreSheetsThanATreeNodeHolds", 1, [](auto&) {}, {{L"", 30 * 1025 + 1}}, ExpectEverySheetInOrder},
  };
  return cases;
}

class LabelSheetCase : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LabelSheetCase, Holds) {
  const SheetCase& c = Cases()[GetParam()];
  // Every case starts from TwoLineSettings and changes only what adjust sets.
  StampJob::Settings settings = TwoLineSettings();
  c.adjust(settings);
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  const LabelLayout& layout = Stock(c.stock);
  // The writer is kept so that the check can read its job and counters through Written.
  const auto writer = WriteSheet(path, settings, layout, c.entries);
  c.check({path, *writer, layout});
}

// Each instance is named after its case, so a failure reports, for example, PointSizeZero rather
// than an index.
INSTANTIATE_TEST_SUITE_P(Edges, LabelSheetCase, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const auto& param_info) { return Cases()[param_info.param].name; });

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Sorted so the comparison does not depend on the order the folder is listed in.
  std::sort(names.begin(), names.end());
  return names;
}

// Opens the sheet for 100 labels on stock 0; BeginDocument is where a file that cannot be created
// throws.
std::unique_ptr<LabelSheetWriter> BegunWriter(const std::filesystem::path& path) {
  auto writer = std::make_unique<LabelSheetWriter>(std::make_unique<StampJob>(TwoLineSettings()), Stock(0),
                                                   OneEntry(100), path.wstring(), LabelOrder::kAcrossThenDown);
  writer->BeginDocument();
  return writer;
}

TEST(LabelSheetFile, MissingFolderFailsWithTheCosErrorAndCreatesNothing) {
  ScratchFolder folder;
  const auto path = folder / "absent" / "labels.pdf";
  try {
    BegunWriter(path);
    FAIL() << "no error";
  } catch (const FileNotCreatedError& error) {
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
  }
  // The missing folder is not created either.
  EXPECT_TRUE(FolderNames(folder.path()).empty());
}

TEST(LabelSheetFile, ReadOnlyFolderFails) {
  // The superuser ignores folder permissions, so this would never fail.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  ScratchFolder folder;
  // Read and search only: no file can be created in the folder.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_THROW(BegunWriter(folder / "labels.pdf"), FileNotCreatedError);
  // Write access is given back before the check, and so that the scratch folder can be removed.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(FolderNames(folder.path()).empty());
}

TEST(LabelSheetFile, AbandonedSheetLeavesTheOldFileAndNoTemporaryFile) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  pagemill::server::testing::write_file(path, "old sheet");
  {
    const auto writer = BegunWriter(path);
    // The writer is destroyed after 10 labels without Finish, as an abandoned sheet is.
    for (int i = 0; i < 10; ++i) writer->NextLabel();
  }
  EXPECT_EQ(read_file(path), "old sheet");
  // No temporary file is left beside the old sheet.
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"labels.pdf"});
}

TEST(LabelSheetFile, FullDiskFailsTheSaveAndKeepsTheOldFile) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  pagemill::server::testing::write_file(path, "old sheet");
  const auto writer = BegunWriter(path);
  // NextLabel returns false once every label is placed, so the empty loop fills the sheet before
  // Finish.
  while (writer->NextLabel()) {
  }
  // A file-size limit makes writes fail as a full disk does.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // 4096 bytes for the soft file-size limit; the hard limit stays as it was, so the saved limit
  // can be set back.
  const rlimit small{4096, saved.rlim_max};
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignored, the write
  // fails with EFBIG instead.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(writer->Finish(), LabelSheetError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are restored before reading the old file back.
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(read_file(path), "old sheet");
}

TEST(LabelSheetFile, CompleteSheetReplacesTheOldFileWithTheUsualMode) {
  ScratchFolder folder;
  const auto path = folder / "labels.pdf";
  pagemill::server::testing::write_file(path, "old sheet");
  WriteSheet(path, TwoLineSettings(), Stock(0), OneEntry(3));
  // The file now starts with the PDF header, so the old text was replaced.
  EXPECT_EQ(read_file(path).rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"labels.pdf"});
  // umask can only be read by setting it, so it is set and put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The usual mode is 0666 less the umask: with 022, 0644.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
}  // namespace deskmill
