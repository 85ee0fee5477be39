// Every PDF of the real-world corpus, copied to a scratch folder, checked as the list
// checks it, stamped with renaming by one run and undone by another: the documents
// stamped are numbered one after another without gap, those refused stay as they were,
// and undo gives every document back its name and its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/corpus.h"
#include "test_support/stamp_tools.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;

// The CSV's fields, its quoting undone.
std::vector<std::string> CsvFields(const std::string& line) {
  // The vector starts with one empty field, so an empty line gives one field and each unquoted
  // comma adds exactly one more. For example, a,"b,""c""" splits into a and b,"c".
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A doubled quote inside quotes becomes one literal quote. It is tested before the plain quote
    // branch, which would otherwise end the quoting.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

TEST(CorpusRun, EveryPdfIsNumberedInTurnOrRefusedUntouchedAndUndoneToItsBytes) {
  // With no corpus present the test is skipped rather than failed.
  if (const auto absence = test_support::corpus_absence()) GTEST_SKIP() << *absence;
  const fs::path corpus = test_support::corpus_dir() / "files";
  const PoolWorld world(PAGEMILL_PROGRAM);
  const fs::path folder = world.root() / "corpus";
  fs::create_directories(folder);
  std::map<std::wstring, std::string> originals;
  std::vector<std::wstring> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".pdf") continue;
    const fs::path copy = folder / entry.path().filename();
    fs::copy_file(entry.path(), copy);
    // The corpus is read-only; a copy to stamp is a document its user may change.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    inputs.push_back(Utf8ToWide(copy.string()));
    // The bytes of each copy are kept under its wide path, so they can be compared after the undo.
    originals[inputs.back()] = ReadText(copy);
  }
  // Sorting makes the list order independent of the order the directory is iterated in, so the
  // numbering checked below is repeatable.
  std::sort(inputs.begin(), inputs.end());

  ServerPool pool;
  PoolLeases leases(pool);
  RecordingSink check_sink;
  check_sink.AnswerWaits(true);  // a document the check refuses is left out, as Continue does
  std::optional<std::vector<CheckedDocument>> checked;
  {
    ProgressReporter reporter(check_sink, true);
    checked = CheckDocuments(reporter, leases, inputs, false);
  }
  ASSERT_TRUE(checked);
  // Every shown text except the "Checking " progress lines is printed, which gives the reason each
  // document was left out.
  for (const ProgressEvent& event : check_sink.events())
    if (const auto* text = std::get_if<ShowTextEvent>(&event); text && !text->text.starts_with(L"Checking "))
      std::cout << "left out at the check: " << WideToUtf8(text->text) << "\n";
  std::vector<DocumentEntry> entries;
  RenameRecorder renames;
  std::int64_t listed_pages = 0;
  for (const CheckedDocument& document : *checked) {
    // Each entry gets its row index, in list order, and the page count the check found.
    entries.push_back({&renames, static_cast<std::int32_t>(entries.size()), document.path,
                       static_cast<std::int32_t>(document.page_count)});
    // The total is summed in 64 bits, so adding many documents' counts cannot overflow.
    listed_pages += document.page_count;
  }

  StampJob::Settings settings;
  settings.bates_template = "ABC[bates-number:000001]";
  settings.location_code = kBottomRight;
  settings.distance_in_points = 18;
  settings.font_index = 4;
  settings.font_size_in_points = 9;
  settings.document_rename_template = "[first-bates:000001] [file-name]";
  StampJob job(settings);
  job.SetRunTotals(static_cast<std::int32_t>(entries.size()), listed_pages);
  RecordingSink stamp_sink;
  // ThreadMain runs the stamp job on this thread, so its CSV is complete once the call returns.
  RunJob(std::move(job), entries, stamp_sink, leases).ThreadMain();

  // The rows follow the list; the numbers of the stamped ones follow each other.
  const std::vector<std::string> lines = Lines(stamp_sink.csvText());
  // One header line plus one row for each listed document.
  ASSERT_EQ(lines.size(), entries.size() + 1) << stamp_sink.csvText();
  // The first stamped page takes number 1, matching the 000001 start of the template.
  std::int64_t next = 1;
  std::vector<DocumentEntry> undo_entries;
  std::size_t stamped = 0;
  std::size_t refused = 0;
  for (std::size_t row = 0; row < entries.size(); ++row) {
    const std::vector<std::string> fields = CsvFields(lines[row + 1]);
    // Fields used below: first number, last number, original path, renamed path and, for a refused
    // row, its reason.
    ASSERT_EQ(fields.size(), 5u) << lines[row + 1];
    EXPECT_EQ(Utf8ToWide(fields[2]), entries[row].path);
    if (fields[0].empty()) {
      // A refused document keeps the numbers its checked count gave it: no more.
      ++refused;
      // For example, a refused 3-page document met at next 10 moves the next expected start to 13.
      next += entries[row].page_count;
      std::cout << "refused: " << fields[2] << ": " << fields[4] << "\n";
      EXPECT_TRUE(ReadText(fields[2]) == originals[entries[row].path]) << fields[2] << " changed although refused";
      continue;
    }
    ++stamped;
    EXPECT_EQ(std::stoll(fields[0]), next) << fields[2];
    // The next start follows the last number this document actually took, not its listed count.
    next = std::stoll(fields[1]) + 1;
    EXPECT_FALSE(fields[3].empty()) << fields[2] << " was not renamed";
    // The rename template puts the first number, a space and the original file name at the end of
    // the new name.
    EXPECT_TRUE(fields[3].ends_with(fields[0] + " " + fs::path(fields[2]).filename().string())) << fields[3];
    // The undo run is given the renamed paths with a page count of 0.
    undo_entries.push_back({&renames, static_cast<std::int32_t>(undo_entries.size()), Utf8ToWide(fields[3]), 0});
  }
  RecordProperty("documents", static_cast<int>(entries.size()));
  RecordProperty("stamped", static_cast<int>(stamped));
  RecordProperty("refused", static_cast<int>(refused));
  // next - 1 is the last number handed out.
  RecordProperty("pages_numbered", static_cast<int>(next - 1));
  std::cout << inputs.size() << " PDFs, " << entries.size() << " listed, " << stamped << " stamped with " << next - 1
            << " consecutive numbers, " << refused << " refused\n";

  RecordingSink undo_sink;
  // A RunJob built from entries alone is the undo run; here it is given the stamp run's renamed
  // files.
  RunJob(std::move(undo_entries), undo_sink, leases).ThreadMain();
  // No message about a file that was "not removed" may appear.
  EXPECT_EQ(undo_sink.shownText().find(L"not removed"), std::wstring::npos) << WideToUtf8(undo_sink.shownText());
  std::size_t restored = 0;
  // Every original name must exist again and hold exactly its original bytes.
  for (const auto& [path, bytes] : originals) {
    const bool there = fs::exists(WideToUtf8(path));
    const bool same = there && ReadText(WideToUtf8(path)) == bytes;
    EXPECT_TRUE(same) << WideToUtf8(path) << (there ? " differs after undo: " + std::to_string(ReadText(WideToUtf8(path)).size()) +
                                                          " bytes for " + std::to_string(bytes.size())
                                                    : " is not there after undo");
    restored += same ? 1 : 0;
  }
  std::size_t left = 0;
  // The folder must hold as many entries as there were originals, so no stamped copy or other file
  // is left behind.
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++left;
  EXPECT_EQ(left, originals.size()) << "files were left beside the originals";
  RecordProperty("restored_byte_for_byte", static_cast<int>(restored));
  std::cout << restored << " of " << originals.size() << " PDFs byte for byte after undo\n";
}

}  // namespace
}  // namespace deskmill
