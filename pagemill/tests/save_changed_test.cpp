// A document that another writer changes between its stamp and its save: the save is
// refused, nothing is written, and the file is exactly what the other writer left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"

namespace pagemill::server::testing {
namespace {

// One stamp for each page of the two-page document the tests build, with the number range running
// from the first to the last.
const RequestSpec kStamp{.stamps = {stamp_spec("ABC-000001"), stamp_spec("ABC-000002")},
                         .num_begin = "ABC-000001",
                         .num_end = "ABC-000002"};

// The name goes into SCOPED_TRACE, so a failure shows which kind of change was made.
struct Change {
  const char* name;
  // Changes the document at `path` as another program or server would.
  std::function<void(const std::filesystem::path& path)> make;
};

// The same length and a later time: only the modification time tells.
void rewrite_in_place(const std::filesystem::path& path) {
  std::string bytes = read_file(path);
  // "%PDF-1." is 7 bytes long, so +7 is the minor version digit; swapping 7 and 6 changes the
  // content but keeps the length.
  char& minor_version = bytes[bytes.find("%PDF-1.") + 7];
  minor_version = minor_version == '7' ? '6' : '7';
  // The time is set to one second past the earlier time, so the change shows even when the write
  // falls within the same clock tick as the stamp.
  const std::filesystem::file_time_type before = std::filesystem::last_write_time(path);
  write_file(path, bytes);
  std::filesystem::last_write_time(path, before + std::chrono::seconds(1));
}

const Change kChanges[] = {
    {"another program appends its update", [](const std::filesystem::path& path) {
       write_file(path, read_file(path) + "% an update of another program\n");
     }},
    {"another program saves by rename", [](const std::filesystem::path& path) {
       // The rename puts a different file, with different bytes, at the document's name.
       const std::filesystem::path other = path.parent_path() / "other.tmp";
       write_file(other, build_pdf({.pages = letter_pages(1)}));
       std::filesystem::rename(other, path);
     }},
    {"another program cuts the file shorter", [](const std::filesystem::path& path) {
       // Keeps only the first 200 bytes, so the length no longer matches what was stamped.
       ASSERT_EQ(::truncate(path.c_str(), 200), 0);
     }},
    {"another server saves its own stamp", [](const std::filesystem::path& path) {
       // A full stamp and save of its own appends a second update behind the original.
       stamp_and_save(path, {.stamps = {stamp_spec("OTHER-1"), stamp_spec("OTHER-2")}});
     }},
    {"another program rewrites it in place at the same length", rewrite_in_place},
};

TEST(SaveChanged, AFileChangedSinceItsStampIsLeftAsTheOtherWriterLeftIt) {
  for (const Change& change : kChanges) {
    // An empty target saves in place; b.pdf tests a save that renames, which must create nothing
    // either.
    for (const bool renaming : {false, true}) {
      SCOPED_TRACE(std::string(change.name) + (renaming ? ", a renaming save" : ", a save in place"));
      const ScratchFolder folder;
      const std::filesystem::path document = folder / "a.pdf";
      const std::filesystem::path target = renaming ? folder / "b.pdf" : std::filesystem::path();
      write_file(document, build_pdf({.pages = letter_pages(2)}));
      auto stamped = stamp(document, kStamp);
      ASSERT_TRUE(stamped.ok()) << protocol_error(stamped).DebugString();
      change.make(document);
      // Taken after the change, this is what the refused save must leave byte for byte.
      const std::string left = read_file(document);

      // This pending save comes from the stamp taken before the change, so it is stale.
      auto saved =
          stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result), target);
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(protocol_error(saved).error_code(), numbrell::OtherIoError);
      EXPECT_NE(protocol_error(saved).notes().at("message").find("changed since it was stamped"), std::string::npos)
          << protocol_error(saved).DebugString();
      EXPECT_EQ(read_file(document), left);
      // A renaming save that is refused must not leave its target behind.
      EXPECT_FALSE(std::filesystem::exists(folder / "b.pdf"));
    }
  }
}

TEST(SaveChanged, AFileDeletedSinceItsStampIsNotFoundAndNothingAppears) {
  const ScratchFolder folder;
  const std::filesystem::path document = folder / "a.pdf";
  write_file(document, build_pdf({.pages = letter_pages(1)}));
  auto stamped = stamp(document, kStamp);
  ASSERT_TRUE(stamped.ok());
  // The document is removed after the stamp and before the save.
  std::filesystem::remove(document);
  auto saved = stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result), {});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(protocol_error(saved).error_code(), numbrell::NotFound);
  // An empty folder means the save neither re-created the document nor left any other file behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace pagemill::server::testing
