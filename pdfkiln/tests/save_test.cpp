/*
 * Tests incremental saving. Documents come from a numbered-page fixture, either as a classic table
 * or rewritten by qpdf into cross-reference and object streams. They are changed through
 * store_changed_object and saved behind a separator. Each result is checked with qpdf --check,
 * with a byte comparison showing the old file is a prefix of the new one, and by reopening and
 * comparing every object. FailingFile wraps a real File to run out of space or refuse syncs, and
 * read-only opens drive the path that writes an updated copy and puts it in place of the original.
 * The helpers shell out, so qpdf, cmp, sha256sum, truncate and setpriv must be runnable.
 */
#include "pdfkiln/src/cos/save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "pdfkiln/src/io/file.h"
#include "test_support/page_fixture.h"
#include "pdfkiln/tests/test_doubles.h"
#include "test_support/recorded_syncs_hooks.h"

namespace pdfkiln::cos {
namespace {

namespace fs = std::filesystem;

// exit_code is -1 when the command did not exit normally, for example when killed by a signal.
struct CommandResult {
  int exit_code;
  std::string output;
};

// Stderr is merged into the output, so a failing tool's message shows in the assertion text. The
// loop reads until fread returns 0.
CommandResult run_command(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  std::string output;
  std::array<char, 4096> chunk{};
  while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Single quotes make the shell take a path with spaces as one word.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Reads in binary mode, so comparisons are byte for byte.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a fresh directory that is removed with everything in it when the object goes.
// entries returns sorted file names, so tests can compare against a sorted list and notice any
// leftover copy or temporary file.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so the pattern must
    // be a writable buffer.
    std::string pattern = (fs::temp_directory_path() / "numbrell-save-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(path_)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

// Views the text's bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> text_span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A document of `pages` pages, each with a content stream; classic table, or rewritten
// by qpdf with a cross-reference stream and object streams.
fs::path make_pdf(const TempDir& dir, const std::string& name, bool xref_stream, int pages = 3) {
  // The classic file is always written first. The stream form is derived from it.
  const fs::path classic = dir.path() / (name + "-classic.pdf");
  test::write_file(classic, test::numbered_pages_pdf(pages));
  if (!xref_stream) return classic;
  const fs::path generated = dir.path() / (name + ".pdf");
  const auto qpdf = run_command("qpdf --object-streams=generate " + quoted(classic) + " " + quoted(generated));
  EXPECT_EQ(qpdf.exit_code, 0) << qpdf.output;
  // Removing the classic file leaves one document in the directory. That is why entries() expects
  // doc.pdf in the stream form and doc-classic.pdf otherwise.
  fs::remove(classic);
  return generated;
}

// Loading stream data into memory lets two documents compare equal by data rather than by where
// the data lies in their files.
Object loaded(Document& document, IndirectId id) {
  Object object = document.get_object(id).value();
  EXPECT_TRUE(load_stream_into_memory(document, object).ok());
  return object;
}

// Every object of the document as it reads now, changes included.
std::map<std::uint64_t, Object> all_objects(Document& document) {
  std::map<std::uint64_t, Object> objects;
  // Numbers run from 1 to next_object_number() - 1, all at generation 0.
  const std::uint64_t end = document.next_object_number();
  for (std::uint64_t n = 1; n < end; ++n) objects[n] = loaded(document, {n, 0});
  return objects;
}

// Reading a stream's data from two files gives equal objects once both are in memory.
// The object streams and cross-reference streams of earlier updates read as null in the
// document that wrote them, and are skipped.
void expect_same_objects(const std::map<std::uint64_t, Object>& expected, Document& reopened) {
  for (const auto& [number, object] : expected) {
    if (object.is_null()) continue;
    EXPECT_EQ(loaded(reopened, {number, 0}), object) << "object " << number;
  }
}

// Walks the trailer's Root to Pages and takes Kids[index], which must be a reference.
IndirectId page_id(Document& document, std::size_t index) {
  const Object root = document.resolve(*document.trailer().get("Root")).value();
  const Object pages = document.resolve(*root.as_dictionary()->get("Pages")).value();
  return *(*pages.as_dictionary()->get("Kids")->as_array())[index].as_ref();
}

void expect_qpdf_clean(const fs::path& path) {
  const auto check = run_command("qpdf --check " + quoted(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

// cmp -n compares only the original's length. Passing shows the save only appended bytes.
void expect_prefix_unchanged(const fs::path& original, const fs::path& saved) {
  const auto size = std::to_string(fs::file_size(original));
  const auto cmp = run_command("cmp -n " + size + " " + quoted(original) + " " + quoted(saved));
  EXPECT_EQ(cmp.exit_code, 0) << cmp.output;
}

// Changes one page and hangs a new object off it.
void stamp_first_page(Document& document, const std::string& mark) {
  // The page gains a reference to a freshly numbered note, and both are stored as changes. A save
  // must therefore write a changed object and a new one.
  const IndirectId page = page_id(document, 0);
  Object changed = document.get_object(page).value();
  const IndirectId note{document.new_object_number(), 0};
  changed.as_dictionary()->insert("NumbrellNote", note);
  document.store_changed_object(std::move(changed), page);
  document.store_changed_object(Dictionary{{"Mark", Object::parens_string(mark)}}, note);
}

// The parameter is make_pdf's xref_stream flag.
class SaveTwice : public ::testing::TestWithParam<bool> {};

TEST_P(SaveTwice, KeepsEarlierBytesAndEveryObjectReadsTheSame) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", GetParam());
  const fs::path original = dir.path() / "original.copy";
  // The copy keeps the original bytes for prefix checks after each save.
  fs::copy_file(path, original);

  Document document = Document::open(path).value();
  stamp_first_page(document, "first");
  const auto before_first = all_objects(document);
  ASSERT_TRUE(save(document, text_span("\n%separator one\n")).ok());
  expect_qpdf_clean(path);
  expect_prefix_unchanged(original, path);
  {
    // The scope ends the reopened document before the second save writes the same file.
    Document reopened = Document::open(path).value();
    expect_same_objects(before_first, reopened);
  }

  // This snapshot lets the second save be checked to leave the first update's bytes in place too.
  const fs::path after_first = dir.path() / "first.copy";
  fs::copy_file(path, after_first);
  stamp_first_page(document, "second");
  const auto before_second = all_objects(document);
  ASSERT_TRUE(save(document, text_span("\n%separator two\n")).ok());
  expect_qpdf_clean(path);
  expect_prefix_unchanged(original, path);
  expect_prefix_unchanged(after_first, path);
  Document reopened = Document::open(path).value();
  expect_same_objects(before_second, reopened);
  const std::string page =
      run_command("qpdf --show-object=" + std::to_string(page_id(reopened, 0).object) + " " + quoted(path)).output;
  EXPECT_NE(page.find("/NumbrellNote"), std::string::npos) << page;
  // Only the document and the test's own copies remain, so neither save left a temporary file.
  EXPECT_EQ(dir.entries(), (std::vector<fs::path>{"doc" + std::string(GetParam() ? "" : "-classic") + ".pdf",
                                                  "first.copy", "original.copy"}));
}

// Names the two instances after the table form they exercise.
INSTANTIATE_TEST_SUITE_P(ClassicAndStream, SaveTwice, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "XrefStream" : "ClassicTable";
                         });

// Covers a multi-line separator, a bare newline and no separator at all.
TEST(Save, SeparatorStartsAtTheOldEndAndCuttingThereGivesTheOriginalBack) {
  for (const std::string& separator : {std::string("\n%%NUMBRELL-UNDO\n%marker\n"), std::string("\n"), std::string()}) {
    const TempDir dir;
    const fs::path path = make_pdf(dir, "doc", false);
    const std::string before = contents(path);
    // The original's hash is compared after cutting the file back to its old size.
    const std::string original_sha = run_command("sha256sum < " + quoted(path)).output;
    Document document = Document::open(path).value();
    stamp_first_page(document, "x");
    ASSERT_TRUE(save(document, text_span(separator)).ok());
    const std::string after = contents(path);
    // The update begins exactly at the old end: the separator, then "3 0 obj", which is seven
    // bytes. With the empty separator, "3 0 obj" starts right at the old end.
    EXPECT_EQ(after.substr(before.size(), separator.size() + 7), separator + "3 0 obj");
    // Truncating to the old length must give back the original bytes exactly, as the matching hash
    // shows.
    const auto cut = run_command("truncate -s " + std::to_string(before.size()) + " " + quoted(path));
    ASSERT_EQ(cut.exit_code, 0) << cut.output;
    EXPECT_EQ(run_command("sha256sum < " + quoted(path)).output, original_sha);
  }
}

TEST(Save, FortyFiveNewObjectsInTheStreamFormFillThreeObjectStreams) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", true);
  Document document = Document::open(path).value();
  Array notes;
  for (int i = 0; i < 45; ++i) {
    const IndirectId id{document.new_object_number(), 0};
    document.store_changed_object(Dictionary{{"Index", i}}, id);
    notes.push(id);
  }
  const IndirectId first_page = page_id(document, 0);
  Object page = document.get_object(first_page).value();
  page.as_dictionary()->insert("Notes", notes);
  document.store_changed_object(std::move(page), first_page);
  // The 45 notes took numbers n-45 to n-1, so n is the first number the save itself may use.
  const std::uint64_t n = document.next_object_number();
  ASSERT_TRUE(save(document, text_span("\n")).ok());
  expect_qpdf_clean(path);

  const std::string xref = run_command("qpdf --show-xref " + quoted(path)).output;
  const std::string first_new = std::to_string(n - 45);
  // Twenty objects go in each object stream. Note i sits in stream n + i/20 at index i%20: i = 0
  // is stream n, index 0; i = 20 is stream n+1, index 0; i = 44 is stream n+2, index 4.
  for (int i = 0; i < 45; ++i) {
    const std::string row = std::to_string(n - 45 + i) + "/0: compressed; stream = " + std::to_string(n + i / 20) +
                            ", index = " + std::to_string(i % 20);
    EXPECT_NE(xref.find(row), std::string::npos) << row << "\n" << xref;
  }
  // Objects n to n+2 are the three object streams and n+3 is the cross-reference stream, all
  // stored directly in the file.
  for (std::uint64_t s = n; s <= n + 3; ++s) {
    EXPECT_NE(xref.find(std::to_string(s) + "/0: uncompressed"), std::string::npos) << s;
  }
  const std::string trailer = run_command("qpdf --show-object=trailer " + quoted(path)).output;
  // Size counts through the cross-reference stream, giving n + 4.
  EXPECT_NE(trailer.find("/Size " + std::to_string(n + 4)), std::string::npos) << trailer;
  // The cross-reference stream's dictionary renders Type first.
  EXPECT_NE(contents(path).find(std::to_string(n + 3) + " 0 obj\n<</Type/XRef"), std::string::npos);
  // The save advances the document's numbering past the numbers it used for its own streams.
  EXPECT_EQ(document.next_object_number(), n + 4);
}

// A file that fails every write once `budget` bytes have been written, as a full disk
// does, and every sync with `sync_errno` where that is not 0.
class FailingFile final : public ReadWriteSeek {
 public:
  // sync_errno 0 passes syncs through to the inner file.
  FailingFile(std::unique_ptr<File> inner, std::size_t budget, int sync_errno = 0)
      : inner_(std::move(inner)), budget_(budget), sync_errno_(sync_errno) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> out) override { return inner_->read(out); }
  IoResult<void> seek(std::uint64_t offset) override { return inner_->seek(offset); }
  IoResult<std::uint64_t> position() override { return inner_->position(); }
  IoResult<std::uint64_t> seek_end() override { return inner_->seek_end(); }
  IoResult<void> set_len(std::uint64_t length) override { return inner_->set_len(length); }
  IoResult<void> flush() override { return inner_->flush(); }
  // A write larger than the remaining budget is cut short. With a budget of 10, a 600-byte write
  // stores 10 and reports 10, and the next write fails with ENOSPC.
  IoResult<std::size_t> write(std::span<const std::uint8_t> bytes) override {
    if (budget_ == 0) return IoError::from_errno(ENOSPC);
    const std::size_t n = std::min(bytes.size(), budget_);
    budget_ -= n;
    return inner_->write(bytes.first(n));
  }
  IoResult<void> sync_all() override {
    if (sync_errno_ != 0) return IoError::from_errno(sync_errno_);
    return inner_->sync_all();
  }

 private:
  std::unique_ptr<File> inner_;
  std::size_t budget_;
  int sync_errno_;
};

// Budgets run from failing the very first write to failing part way through the update. Twelve
// rotated pages make the update longer than the largest budget.
TEST(Save, AWriteFailingHalfWayLeavesTheFileAsItWas) {
  for (const bool xref_stream : {false, true}) {
    for (const std::size_t budget : {std::size_t{0}, std::size_t{10}, std::size_t{200}, std::size_t{600}}) {
      const TempDir dir;
      const fs::path path = make_pdf(dir, "doc", xref_stream, 12);
      const std::string before = contents(path);
      auto file = File::open(path, OpenMode::ReadWrite).value();
      // from_source lets the document read and write through the failing wrapper instead of
      // opening the path itself.
      Document document =
          Document::from_source(std::make_unique<FailingFile>(std::move(file), budget), path).value();
      for (std::size_t page = 0; page < 12; ++page) {
        const IndirectId id = page_id(document, page);
        Object changed = document.get_object(id).value();
        changed.as_dictionary()->insert("Rotate", 90);
        document.store_changed_object(std::move(changed), id);
      }
      const auto saved = save(document, text_span("\n%separator\n"));
      ASSERT_FALSE(saved.ok()) << budget;
      EXPECT_EQ(saved.error().find<IoError>()->os_errno, ENOSPC);
      const auto texts = saved.error().chain();
      // The first text in the error chain names the failing step, and which step that is depends
      // on where the budget runs out.
      EXPECT_TRUE(texts.front() == "write_changes" || texts.front() == "buf_writer.flush()") << texts.front();
      const std::string after = contents(path);
      // The file must match its old bytes exactly, so whatever part of the update reached it is
      // gone again.
      EXPECT_TRUE(after == before) << "budget " << budget << ": " << before.size() << " bytes became " << after.size();
      EXPECT_TRUE(document.has_changes());
      // The changes stay pending for another try, and a full disk does not lead on to writing a
      // copy.
      EXPECT_EQ(dir.entries().size(), 1u);
    }
  }
}

// A crash can then leave at most the one write the system had not finished, and the
// save answers only once the update is on the disk.
TEST(Save, TheSeparatorAndTheWholeUpdateReachTheFileInOneWriteAndAreSynced) {
  // CountingFile counts writes and syncs, so the test can see how the update was handed to the
  // file.
  const std::string original = test::classic_pdf({"<< /Type /Catalog >>"});
  auto counting = std::make_unique<pdfkiln::testing::CountingFile>(original);
  // The reference stays valid because the document now owns the file object it points to.
  const pdfkiln::testing::CountingFile& file = *counting;
  Document document = Document::from_source(std::move(counting), "doc.pdf").value();
  // Far more than any write buffer holds.
  for (std::uint64_t number = 0; number < 2000; ++number)
    document.store_changed_object(Object::parens_string(std::string(100, 'x')),
                                  IndirectId{document.new_object_number(), 0});
  ASSERT_TRUE(save(document, text_span("\n%separator\n")).ok());
  EXPECT_EQ(*file.writes, 1);
  EXPECT_EQ(*file.syncs, 1);
  const std::string after(file.bytes().begin(), file.bytes().end());
  // 2000 strings of 100 bytes give 200000 bytes of data alone. A single write of more than that
  // shows the update was not flushed piecemeal.
  EXPECT_GT(after.size(), original.size() + 200000);
  // 12 is the length of "\n%separator\n".
  EXPECT_EQ(after.substr(0, original.size() + 12), original + "\n%separator\n");
  EXPECT_TRUE(after.ends_with("%%EOF\n"));
}

// The file is made 0640 so the test can show the replacement keeps that mode.
TEST(Save, AFileOpenedReadOnlyIsReplacedByAnUpdatedCopyWithItsPermissions) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", false);
  ::chmod(path.c_str(), 0640);
  const fs::path original = dir.path() / "original.copy";
  fs::copy_file(path, original);
  // A file opened read-only cannot be appended to, so the save must write an updated copy and put
  // it in place of the original.
  auto read_only = File::open(path, OpenMode::ReadOnly).value();
  Document document = Document::from_source(std::move(read_only), path).value();
  stamp_first_page(document, "copied");
  ASSERT_TRUE(save(document, text_span("\n%sep\n")).ok());
  expect_qpdf_clean(path);
  expect_prefix_unchanged(original, path);
  EXPECT_EQ(contents(path).substr(fs::file_size(original), 6), "\n%sep\n");
  // The document keeps the original path after the copy replaces the file.
  EXPECT_EQ(document.path(), path);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // Masking with 07777 drops the file type bits and keeps the permission, setuid, setgid and
  // sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), (std::vector<fs::path>{"doc-classic.pdf", "original.copy"}));

  // The document is open on the new file and can be saved again.
  stamp_first_page(document, "again");
  // A second save shows the document now works on the replacement file.
  ASSERT_TRUE(save(document, text_span("\n")).ok());
  expect_qpdf_clean(path);
}

// While recorded is alive it logs syncs in order. The copy's data must be synced before the
// directory, which makes the new name lasting.
TEST(Save, TheCopyIsOnTheDiskBeforeItReplacesTheFileAndItsNameAfter) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", false);
  Document document = Document::from_source(File::open(path, OpenMode::ReadOnly).value(), path).value();
  stamp_first_page(document, "x");
  const test_support::RecordedSyncs recorded;
  ASSERT_TRUE(save(document, text_span("\n")).ok());
  using test_support::sync_of;
  EXPECT_TRUE(recorded.synced_in_order({sync_of(path), sync_of(dir.path())}));
}

TEST(Save, TheFallbackLeavesFilesOfLikeNamesAlone) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", false);
  // The sibling's name extends the document's stem, and the save must neither overwrite nor delete
  // it.
  const fs::path sibling = dir.path() / "doc-classic-qqqqqqqqqq.pdf";
  test::write_file(sibling, "not ours");
  Document document = Document::from_source(File::open(path, OpenMode::ReadOnly).value(), path).value();
  stamp_first_page(document, "x");
  ASSERT_TRUE(save(document, text_span("\n")).ok());
  expect_qpdf_clean(path);
  EXPECT_EQ(contents(sibling), "not ours");
  EXPECT_EQ(dir.entries(), (std::vector<fs::path>{"doc-classic-qqqqqqqqqq.pdf", "doc-classic.pdf"}));
}

TEST(Save, ADocumentWithoutFileIsRefused) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", false);
  Document document = Document::open(path).value();
  // Clearing the file box leaves the document no file to append to.
  document.file_box().clear();
  const auto saved = save(document, text_span("\n"));
  ASSERT_FALSE(saved.ok());
  // The error carries exactly one message and a NotFound kind.
  EXPECT_EQ(saved.error().chain(), std::vector<std::string>{"Call save() instead of save_changes() for new files."});
  EXPECT_EQ(saved.error().find<IoError>()->kind, IoKind::NotFound);
}

TEST(Save, ADocumentWithoutChangesStillGetsAnEmptyUpdate) {
  for (const bool xref_stream : {false, true}) {
    const TempDir dir;
    const fs::path path = make_pdf(dir, "doc", xref_stream);
    const auto size = fs::file_size(path);
    Document document = Document::open(path).value();
    const auto before = all_objects(document);
    ASSERT_TRUE(save(document, text_span("\n")).ok());
    // An update is appended even with nothing changed, growing the file by more than 20 bytes.
    EXPECT_GT(fs::file_size(path), size + 20);
    expect_qpdf_clean(path);
    Document reopened = Document::open(path).value();
    expect_same_objects(before, reopened);
  }
}

// New objects hung off the first page: a few, or enough for the closing save to sync
// beside the freeing of the objects.
void add_notes(Document& document, int count) {
  const IndirectId page = page_id(document, 0);
  Object changed = document.get_object(page).value();
  Array notes;
  for (int note = 0; note < count; ++note) {
    const IndirectId id{document.new_object_number(), 0};
    notes.push(id);
    document.store_changed_object(Dictionary{{"Note", note}}, id);
  }
  changed.as_dictionary()->insert("NumbrellNotes", std::move(notes));
  document.store_changed_object(std::move(changed), page);
}

// Each SaveAndClose test runs once per count, covering both a small and a large set of new
// objects.
constexpr std::array<int, 2> kNoteCounts{3, 3000};

TEST(SaveAndClose, WritesWhatSaveWrites) {
  for (const int notes : kNoteCounts) {
    const TempDir dir;
    const fs::path kept_path = make_pdf(dir, "kept", false);
    const fs::path closed_path = make_pdf(dir, "closed", false);
    Document kept = Document::open(kept_path).value();
    Document closed = Document::open(closed_path).value();
    add_notes(kept, notes);
    add_notes(closed, notes);
    ASSERT_TRUE(save(kept, text_span("\n%separator\n")).ok());
    // save_and_close takes the document by value, so closed must not be used afterwards.
    ASSERT_TRUE(save_and_close(std::move(closed), text_span("\n%separator\n")).ok());
    // The fixture's bytes do not depend on the file name, so identical changes must give identical
    // files.
    EXPECT_TRUE(contents(closed_path) == contents(kept_path)) << notes << " notes";
    expect_qpdf_clean(closed_path);
  }
}

// The objects are gone once the update is written, so a refused sync must not send the
// save on to a copy, which would get an update without the changes.
TEST(SaveAndClose, ASyncRefusedAfterTheWriteCutsTheUpdateOffAndMakesNoCopy) {
  for (const int notes : kNoteCounts) {
    const TempDir dir;
    const fs::path path = make_pdf(dir, "doc", false);
    const std::string before = contents(path);
    auto file = File::open(path, OpenMode::ReadWrite).value();
    // A SIZE_MAX budget never runs out, so only the sync fails, with EACCES.
    Document document =
        Document::from_source(std::make_unique<FailingFile>(std::move(file), SIZE_MAX, EACCES), path).value();
    add_notes(document, notes);
    const auto saved = save_and_close(std::move(document), text_span("\n%separator\n"));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().find<IoError>()->kind, IoKind::PermissionDenied);
    // The sync is the step named first, and the update it followed is gone from the file.
    EXPECT_EQ(saved.error().chain().front(), "sync_all()");
    EXPECT_TRUE(contents(path) == before) << notes << " notes";
    // No copy is made after a failed sync.
    EXPECT_EQ(dir.entries().size(), 1u);
  }
}

// A write refused for lack of permission comes before any object is given back, so the
// closing save still goes on to the copy.
TEST(SaveAndClose, AFileOpenedReadOnlyIsReplacedByAnUpdatedCopy) {
  const TempDir dir;
  const fs::path path = make_pdf(dir, "doc", false);
  auto read_only = File::open(path, OpenMode::ReadOnly).value();
  Document document = Document::from_source(std::move(read_only), path).value();
  // The large note count is used here.
  add_notes(document, kNoteCounts.back());
  // The last number add_notes took, which holds the note with index 2999.
  const std::uint64_t last_note = document.next_object_number() - 1;
  ASSERT_TRUE(save_and_close(std::move(document), text_span("\n%sep\n")).ok());
  expect_qpdf_clean(path);
  EXPECT_EQ(dir.entries(), (std::vector<fs::path>{"doc-classic.pdf"}));
  Document reopened = Document::open(path).value();
  EXPECT_EQ(reopened.get_object({last_note, 0}).value(), Object(Dictionary{{"Note", kNoteCounts.back() - 1}}));
}

// Runs as the unprivileged user in a child started by the test below.
TEST(SaveAsUnprivilegedUser, Child) {
  // The parent test sets this variable, so a normal run skips the child.
  const char* target = std::getenv("NUMBRELL_SAVE_READ_ONLY_TARGET");
  if (target == nullptr) GTEST_SKIP() << "started by ReadOnlyFileIsNeverReplaced";
  // Root passes file permission checks, so the refusal can only be seen under another user.
  ASSERT_NE(::geteuid(), 0u);
  Document document = Document::open(target).value();
  stamp_first_page(document, "refused");
  const auto saved = save(document, text_span("\n"));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().find<IoError>()->kind, IoKind::PermissionDenied);
}

TEST(Save, ReadOnlyFileIsNeverReplaced) {
  // Running true under setpriv shows whether this process may switch user at all.
  if (run_command("setpriv --reuid=65534 --regid=65534 --clear-groups true").exit_code != 0) {
    GTEST_SKIP() << "cannot change user here";
  }
  // The directory is opened to every user, so the child could create a copy beside the file. The
  // file itself is then made read-only. The save must still fail rather than replace the file.
  const TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const fs::path path = make_pdf(dir, "doc", false);
  ::chmod(path.c_str(), 0444);
  const std::string before = contents(path);
  // Runs this same test binary, filtered to the child test, under the other user with the target
  // path in its environment.
  const auto child = run_command("NUMBRELL_SAVE_READ_ONLY_TARGET=" + quoted(path) +
                         " setpriv --reuid=65534 --regid=65534 --clear-groups " +
                         quoted(fs::read_symlink("/proc/self/exe")) + " --gtest_filter=SaveAsUnprivilegedUser.Child");
  EXPECT_EQ(child.exit_code, 0) << child.output;
  // A skipped child also exits 0, so the passed count shows the child test really ran.
  EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
  EXPECT_EQ(contents(path), before);
  // The file is unchanged and no copy was left in the directory.
  EXPECT_EQ(dir.entries(), std::vector<fs::path>{"doc-classic.pdf"});
}

}  // namespace
}  // namespace pdfkiln::cos
