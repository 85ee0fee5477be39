#include "deskmill/src/core/storage/rename_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support/scratch.h"

namespace deskmill {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

// A journal over a settings file, and the documents' folder. Documents are named by
// letters; Path gives their full paths.
class World {
  ScratchFolder scratch_;

 public:
  World() : journal(settings()) {
    fs::create_directories(documents());
    write_file(settings(), "{}");
  }
  fs::path settings() const { return scratch_ / "Numbrell4.settings"; }
  fs::path documents() const { return scratch_ / "documents"; }
  std::string Path(const std::string& letter) const { return (documents() / (letter + ".pdf")).string(); }
  void Done(const std::string& from, const std::string& to) { journal.KeepRenameDone(Path(from), Path(to)); }
  void Sent(const std::string& from, const std::string& to) { journal.KeepRenameSent(Path(from), Path(to)); }
  void OnDisk(const std::string& letter) const { write_file(Path(letter), "%PDF-1.4\n"); }
  // Bytes as a write cut off by a full disk or a kill leaves them.
  void Cut(const std::string& bytes) const { std::ofstream(settings().string() + ".renames", std::ios::app) << bytes; }
  std::string JournalText() const { return read_file(settings().string() + ".renames"); }

  RenameJournal journal;
};

struct JournalCase {
  const char* name;
  std::vector<std::string> rows;
  void (*happens)(World& world);
  std::vector<std::string> rows_after;
};

const JournalCase kJournalCases[] = {
    // Space comes back after a cut: the next record starts a line of its own, which
    // neither loses it nor the one before the cut.
    {"AWriteCutPartwayThenTheNextRecord",
     {"A", "C"},
     [](World& world) {
       world.Done("A", "B");
       world.Cut(R"(["/cut/B.pdf","/cut/)");
       world.Done("C", "D");
       const std::string text = world.JournalText();
       EXPECT_NE(text.find(R"("/cut/)" "\n" R"([")" + world.Path("C")), std::string::npos) << text;
     },
     {"B", "D"}},
    {"ACutLastLine",
     {"A", "B"},
     [](World& world) {
       world.Done("A", "C");
       world.Cut(R"([")" + world.Path("B") + R"(",")" + world.Path("D"));
     },
     {"C", "B"}},
    {"ChainedRenames",
     {"A", "B", "C"},
     [](World& world) {
       world.Done("A", "D");
       world.Done("B", "A");
       world.Done("A", "E");
       world.Done("C", "B");
     },
     {"D", "E", "B"}},
    {"DuplicateRowsAndRecords",
     {"A", "B", "A"},
     [](World& world) {
       world.OnDisk("C");
       world.Sent("A", "C");
       world.Done("A", "C");
       world.Done("A", "C");
     },
     {"C", "B", "C"}},
    // Written over since: that settings file holds the renames already.
    {"AnotherSettingsFilesHeader",
     {"A"},
     [](World& world) {
       world.Done("A", "B");
       fs::remove(world.settings());
       write_file(world.settings(), R"({"List":[]})");
     },
     {"A"}},
    // Sent but not answered: the disk tells whether the save renamed.
    {"SentWithTheOldGoneAndTheNewThere",
     {"A"},
     [](World& world) {
       world.OnDisk("B");
       world.Sent("A", "B");
     },
     {"B"}},
    {"SentWithTheOldStillThere",
     {"A"},
     [](World& world) {
       world.OnDisk("A");
       world.OnDisk("B");
       world.Sent("A", "B");
     },
     {"A"}},
    {"SentWithBothGone", {"A"}, [](World& world) { world.Sent("A", "B"); }, {"A"}},
};

// Named by its case in the test's name.
void PrintTo(const JournalCase& test, std::ostream* out) { *out << test.name; }

class RenameJournalTest : public ::testing::TestWithParam<JournalCase> {};

TEST_P(RenameJournalTest, TheNextStartFindsEveryRenameItCanBelieve) {
  World world;
  world.journal.Begin();
  GetParam().happens(world);
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& row : GetParam().rows) list.push_back(world.Path(row));
  const RenameJournal next_start(world.settings());
  next_start.FoldInto(list);
  std::vector<std::string> expected;
  for (const std::string& row : GetParam().rows_after) expected.push_back(world.Path(row));
  EXPECT_EQ(list.get<std::vector<std::string>>(), expected);
}

INSTANTIATE_TEST_SUITE_P(Journals, RenameJournalTest, ::testing::ValuesIn(kJournalCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace deskmill
