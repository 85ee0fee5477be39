/*
 * Tests undo of a PDF at its undo marker. Each document is kBefore, the marker, an optional "File
 * Renamed" note and one appended update. After undo the bytes must be exactly kBefore again: under
 * the noted name when the note gives a plain sibling name, otherwise in place, and any refusal
 * leaves every file as it was. update_behind derives the update's offsets from the bytes in front
 * of it, so its xref entry and startxref point where the reader looks. undo sends .pdf paths
 * through handle_undo with an image road that only refuses, and handle_undo is also called
 * directly to check which road each extension takes.
 */
#include "pagemill/src/undo/cut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "pagemill/src/common/records.h"
#include "pagemill/src/undo/undo.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_scratch.h"
#include "protocol/src/os_string.h"
#include "test_support/stamp_fixture.h"

namespace pagemill::undo {
namespace {

// Stands for the bytes of a document before a save, and for one update after it. The
// cut itself works on bytes; only the choice of road reads the sections: the update's
// must be the newest and lead back to the one that ends in front of the marker.
const std::string kBefore =
    "%PDF-1.4\n1 0 obj\n<<>>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<<>>\n"
    "startxref\n29\n%%EOF\n";
// Offset of "xref" in kBefore: 9 bytes of header, 8 of "1 0 obj", 5 of "<<>>" and 7 of "endobj"
// give 29, the same value its startxref holds.
constexpr std::size_t kBeforeSection = 29;

// One update written behind `before`, its section's /Prev naming `prev`.
std::string update_behind(const std::string& before, std::size_t prev = kBeforeSection) {
  // The object is 20 bytes and starts right at before.size(). Its entry is that offset zero-padded
  // to 10 digits, e.g. 150 becomes "0000000150", and startxref is before.size() + 20, where the
  // xref section begins.
  const std::string object = "2 0 obj\n<<>>\nendobj\n";
  return object + "xref\n2 1\n" + std::string(10 - std::to_string(before.size()).size(), '0') +
         std::to_string(before.size()) + " 00000 n \ntrailer\n<</Prev " + std::to_string(prev) +
         ">>\nstartxref\n" + std::to_string(before.size() + object.size()) + "\n%%EOF\n";
}

std::string marker() { return std::string(common::UndoMarker::kText); }
// The name that undo gives the document back under when it is a plain name in the same folder.
std::string note(const std::string& name) { return "% File Renamed: " + name + "\n"; }

numbrell::UndoRequest undo_request(const std::filesystem::path& path) {
  numbrell::UndoRequest request;
  // set_allocated_file_path takes ownership of the released box.
  request.set_allocated_file_path(protocol::os_string_box_from_path(path).release());
  return request;
}

// Any call to the image road here turns into an Internal refusal, so a success can only come from
// the PDF road.
pagemillcore::answers::HandlerResult<numbrell::UndoResponse> undo(const std::filesystem::path& path) {
  return handle_undo(undo_request(path), [](const std::filesystem::path&) {
    using pagemillcore::answers::Refusal;
    return pagemillcore::answers::HandlerResult<numbrell::UndoResponse>(Refusal(Refusal::Kind::Internal));
  });
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Sorted so that the comparisons do not depend on the order the directory lists its entries.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(UndoAtMarker, CutsTheLastSaveAndGivesBackTheRecordedPlainName) {
  struct Case {
    std::string name;
    std::string note;           // behind the marker
    std::string update;         // behind the note; "update": a whole one
    std::string restored_name;  // empty: restored in place
  };
  // Only a plain sibling name is restored. An empty name, another letter case, a parent folder, an
  // absolute path or the document's own name all leave the file in place. A marker with nothing
  // behind it, or a half-written update, still cuts back to kBefore.
  const Case cases[] = {
      {"saved in place", "", "update", ""},
      {"renamed from a.pdf", note("a.pdf"), "update", "a.pdf"},
      {"a note without a name", note(""), "update", ""},
      {"a note in another letter case", "% file renamed: a.pdf\n", "update", ""},
      {"a note naming a parent folder", note("../x.pdf"), "update", ""},
      {"a note naming an absolute path", note("/tmp/x.pdf"), "update", ""},
      {"a note naming the document itself", note("b.pdf"), "update", ""},
      {"a marker that ends the file", "", "", ""},
      {"a save cut short", "", "2 0 obj\n<<", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchFolder folder;
    const auto document = folder.path() / "b.pdf";
    // The update's offsets are computed from head, so they count the marker and the note.
    const std::string head = kBefore + marker() + c.note;
    test_support::write_file(document, head + (c.update == "update" ? update_behind(head) : c.update));

    auto answer = undo(document);
    ASSERT_TRUE(answer.ok()) << protocol_error(answer).DebugString();
    if (c.restored_name.empty()) {
      EXPECT_FALSE(answer.value().has_new_file_path());
      // The marker and the note are gone as well, not only the update.
      EXPECT_EQ(test_support::read_file(document), kBefore);
      EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"b.pdf"});
    } else {
      const auto restored = folder.path() / c.restored_name;
      ASSERT_TRUE(answer.value().has_new_file_path());
      EXPECT_EQ(protocol::path_from_os_string(answer.value().new_file_path()), restored);
      EXPECT_EQ(test_support::read_file(restored), kBefore);
      EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{c.restored_name});
    }
  }
}

TEST(UndoAtMarker, TwoSavesAreTakenBackOneAtATime) {
  const test_support::ScratchFolder folder;
  const auto document = folder.path() / "b.pdf";
  const std::string once = kBefore + marker() + update_behind(kBefore + marker());
  // The second update's /Prev points at the first update's "xref"; the +1 moves past the newline
  // that rfind matched. Each undo takes off only the newest marker and everything behind it.
  test_support::write_file(document, once + marker() + update_behind(once + marker(), once.rfind("\nxref\n") + 1));

  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(test_support::read_file(document), once);
  ASSERT_TRUE(undo(document).ok());
  EXPECT_EQ(test_support::read_file(document), kBefore);
}

TEST(UndoAtMarker, NeverReplacesAnotherFileOfTheRecordedName) {
  const test_support::ScratchFolder folder;
  const auto document = folder.path() / "b.pdf";
  const std::string stamped = kBefore + marker() + note("a.pdf") + update_behind(kBefore + marker() + note("a.pdf"));
  test_support::write_file(document, stamped);
  // The existing a.pdf stops the rename, so undo refuses, and both files keep their bytes.
  test_support::write_file(folder.path() / "a.pdf", "someone else's a.pdf");

  auto answer = undo(document);
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(protocol_error(answer).notes().at("message").find("File exists"), std::string::npos)
      << protocol_error(answer).DebugString();
  EXPECT_EQ(test_support::read_file(document), stamped);
  EXPECT_EQ(test_support::read_file(folder.path() / "a.pdf"), "someone else's a.pdf");
}

TEST(UndoAtMarker, KeepsAnUpdateThatAnotherProgramAppendedAfterOurs) {
  const test_support::ScratchFolder folder;
  const auto document = folder.path() / "b.pdf";
  const std::string ours = kBefore + marker() + update_behind(kBefore + marker());
  // This update has no marker in front of it, and its /Prev names our section, so the newest
  // section is no longer the one behind the marker.
  const std::string edited = ours + update_behind(ours, ours.rfind("\nxref\n") + 1);
  test_support::write_file(document, edited);

  // These bytes hold no undo records, so the in-document road has nothing to take back.
  EXPECT_FALSE(undo(document).ok());
  EXPECT_EQ(test_support::read_file(document), edited);
}

TEST(UndoAtMarker, ExtensionChoosesTheRoad) {
  const test_support::ScratchFolder folder;
  bool image_asked = false;
  const ImageUndo image_undo = [&](const std::filesystem::path&) {
    image_asked = true;
    return pagemillcore::answers::HandlerResult<numbrell::UndoResponse>(numbrell::UndoResponse());
  };
  // The extension is matched without regard to letter case: ".TIF" takes the image road here, and
  // "Report.PDF" takes the PDF road below.
  EXPECT_TRUE(handle_undo(undo_request(folder.path() / "scan.TIF"), image_undo).ok());
  EXPECT_TRUE(image_asked);
  for (const char* name : {"notes.txt", "noextension", ""}) {
    // An empty name gives an empty path rather than the folder itself. All three answer
    // UnknownFileFormat.
    auto answer = handle_undo(undo_request(name[0] ? folder.path() / name : std::filesystem::path()), image_undo);
    ASSERT_FALSE(answer.ok()) << name;
    EXPECT_EQ(protocol_error(answer).error_code(), numbrell::UnknownFileFormat) << name;
  }
  const auto document = folder.path() / "Report.PDF";
  test_support::write_file(document, kBefore + marker() + update_behind(kBefore + marker()));
  ASSERT_TRUE(handle_undo(undo_request(document), image_undo).ok());
  EXPECT_EQ(test_support::read_file(document), kBefore);
}

// A file that cannot be cut in place: the part before the marker is copied and the
// copy takes the file's place.
TEST(UndoAtMarker, CopiesThePartBeforeTheMarkerWhenTheFileCannotBeCut) {
  struct Case {
    std::string note;
    std::string restored_name;
  };
  const Case cases[] = {{"", "b.pdf"}, {note("a.pdf"), "a.pdf"}, {note("b.pdf"), "b.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const test_support::ScratchFolder folder;
    const auto document = folder.path() / "b.pdf";
    const std::string stamped = kBefore + marker() + c.note + update_behind(kBefore + marker() + c.note);
    test_support::write_file(document, stamped);
    // The file is opened read-only, so it cannot be cut in place and the copy is taken instead.
    auto read_only = pdfkiln::File::open(document, pdfkiln::OpenMode::ReadOnly);
    ASSERT_TRUE(read_only.ok());

    // The note is read just after the marker, which starts at kBefore.size().
    const auto note = read_marker_note(*read_only.value(), kBefore.size());
    ASSERT_TRUE(note.ok());
    auto answer = cut_at_undo_marker(std::move(read_only).value(), document, kBefore.size(), note.value());
    ASSERT_TRUE(answer.ok()) << protocol_error(answer).DebugString();
    // Only a restored name other than b.pdf gives a new path; a note naming b.pdf itself counts as
    // in place.
    EXPECT_EQ(answer.value().has_new_file_path(), c.restored_name != "b.pdf");
    EXPECT_EQ(test_support::read_file(folder.path() / c.restored_name), kBefore);
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{c.restored_name});
  }
}

TEST(UndoAsNobody, ReadOnlyFileAnswersPermission) {
  // This test is skipped unless kReadOnlyDocument is set in the environment to the file it should
  // undo.
  const char* document = std::getenv(server::kReadOnlyDocument);
  if (document == nullptr) GTEST_SKIP() << "run as nobody by the read-only tests";
  auto answer = undo(document);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(protocol_error(answer).error_code(), numbrell::Permission) << protocol_error(answer).DebugString();
}

TEST(UndoAtMarker, ReadOnlyFileIsLeftAsItIsWithPermission) {
  const test_support::ScratchFolder folder;
  const auto document = folder.path() / "b.pdf";
  const std::string stamped = kBefore + marker() + note("a.pdf") + update_behind(kBefore + marker() + note("a.pdf"));
  test_support::write_file(document, stamped);
  // The file goes to nobody as read-only, and the test named by kReadOnlyUndoTest runs as nobody
  // with the path in kReadOnlyDocument. An exit code of 0 is expected, and the file and the folder
  // must be unchanged.
  ASSERT_TRUE(server::hand_to_nobody_read_only(document));

  EXPECT_EQ(server::run_test_as_nobody(server::kReadOnlyUndoTest, server::kReadOnlyDocument, document), 0);
  EXPECT_EQ(test_support::read_file(document), stamped);
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"b.pdf"});
}

}  // namespace
}  // namespace pagemill::undo
