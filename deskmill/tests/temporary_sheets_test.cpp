#include "deskmill/src/core/labels/temporary_sheets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/scratch.h"

namespace deskmill {
namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

namespace fs = std::filesystem;

// What became of a sheet between the time it was written and the program's end.
struct SheetCase {
  std::string name;
  // Read before it was kept, as its writer's own check would.
  bool read_before_keeping;
  // Read once kept, as a viewer does.
  bool viewed;
  // What the user did with it afterwards.
  enum class Afterwards { kNothing, kReplaced, kMoved } afterwards;
  bool removed;
};

class TemporarySheetsTest : public ::testing::TestWithParam<SheetCase> {};

void Read(const fs::path& path) { EXPECT_FALSE(read_file(path).empty()) << path; }

// The sheet, a file of the same kind that this program did not write beside it, and the
// sheet's end as the case tells it; the other file always stays.
TEST_P(TemporarySheetsTest, ASheetIsRemovedAtTheEndOnlyOnceAViewerHadItAndOnlyTheFileThatWasWritten) {
  const SheetCase& c = GetParam();
  const ScratchFolder folder;
  const fs::path sheet = folder / "NumbrellLabels_1a2b.pdf";
  const fs::path other = folder / "NumbrellLabels_3c4d.pdf";
  write_file(sheet, "%PDF-1.4 the sheet");
  write_file(other, "%PDF-1.4 another program's");
  {
    TemporarySheets sheets;
    if (c.read_before_keeping) Read(sheet);
    sheets.Keep(sheet);
    if (c.viewed) {
      Read(sheet);
      Read(sheet);
    }
    if (c.afterwards == SheetCase::Afterwards::kReplaced) {
      write_file(folder / "new.pdf", "%PDF-1.4 the user's");
      fs::rename(folder / "new.pdf", sheet);
    } else if (c.afterwards == SheetCase::Afterwards::kMoved) {
      fs::rename(sheet, folder / "kept.pdf");
    }
  }
  EXPECT_EQ(fs::exists(sheet), !c.removed && c.afterwards != SheetCase::Afterwards::kMoved);
  if (c.afterwards == SheetCase::Afterwards::kReplaced) {
    EXPECT_EQ(read_file(sheet), "%PDF-1.4 the user's");
  }
  if (c.afterwards == SheetCase::Afterwards::kMoved) {
    EXPECT_EQ(read_file(folder / "kept.pdf"), "%PDF-1.4 the sheet");
  }
  EXPECT_EQ(read_file(other), "%PDF-1.4 another program's");
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, TemporarySheetsTest,
    ::testing::Values(SheetCase{"Viewed", false, true, SheetCase::Afterwards::kNothing, true},
                      SheetCase{"NeverOpened", false, false, SheetCase::Afterwards::kNothing, false},
                      SheetCase{"ReadOnlyBeforeItWasKept", true, false, SheetCase::Afterwards::kNothing, false},
                      SheetCase{"ViewedThenReplacedByTheUser", false, true, SheetCase::Afterwards::kReplaced, false},
                      SheetCase{"ViewedThenMovedByTheUser", false, true, SheetCase::Afterwards::kMoved, false}),
    [](const ::testing::TestParamInfo<SheetCase>& sheet) { return sheet.param.name; });

TEST(TemporarySheets, EverySheetOfARunIsWatchedOnItsOwn) {
  const ScratchFolder folder;
  std::vector<fs::path> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(folder / ("NumbrellLabels_" + std::to_string(i) + ".pdf"));
    write_file(paths.back(), "%PDF-1.4");
  }
  {
    TemporarySheets sheets;
    for (const fs::path& path : paths) sheets.Keep(path);
    // The even ones are viewed, one of them many times over.
    for (int i = 0; i < 5; i += 2) Read(paths[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 100; ++i) Read(paths[2]);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(fs::exists(paths[i]), i % 2 == 1) << paths[i];
}

}  // namespace
}  // namespace deskmill
