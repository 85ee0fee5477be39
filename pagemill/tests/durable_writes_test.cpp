// Every file the server puts in place is on the disk, and its name in its folder, before
// the answer: a power cut right after a save or undo leaves the new file, never an empty
// one.
#include <gtest/gtest.h>

#include "pagemill/src/common/saved_record.h"
#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/undo/cut.h"
#include "pagemill/src/undo/marker_note.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "test_support/recorded_syncs_hooks.h"

namespace pagemill {
namespace {

namespace fs = std::filesystem;
using test_support::RecordedSyncs;
using test_support::sync_of;

// Each phase gets a fresh recording, so each check sees only the syncs made by its own call.
TEST(DurableWrites, AnImageStampSaveAndUndoSyncEveryFileAndFolderTheyWrite) {
  const magick::testing::ImageScratch scratch;
  const fs::path scan = scratch.file("scan.tif");
  magick::testing::write_three_frame_tiff(scan);

  // std::optional lets emplace() begin a new recording between phases; in_place starts the first
  // one before the stamp.
  std::optional<RecordedSyncs> recorded(std::in_place);
  auto stamped = magick::stamp_image(magick::testing::stamp_request(scan, {{"ABC0001"}}),
                                     magick::testing::ImageScratch::liberation_fonts());
  ASSERT_TRUE(stamped.ok()) << stamped.error().text();
  // Stamping only links the undo copy into the undo folder, so that folder is the single sync
  // expected.
  EXPECT_TRUE(recorded->synced_in_order({sync_of(scratch.undo_folder())})) << "the undo copy's link";

  recorded.emplace();
  auto pending = std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result));
  const fs::path copy = scratch.undo_folder() / pending.undo_copy.name();
  ASSERT_TRUE(magick::save_image(std::move(pending), {}).ok());
  // The saved record and its folder must be synced before the stamped image and the image's
  // folder.
  EXPECT_TRUE(
      recorded->synced_in_order({sync_of(common::saved_record_path(scratch.undo_folder(), copy.filename().native())),
                                 sync_of(scratch.undo_folder()), sync_of(scan), sync_of(scan.parent_path())}))
      << "the record of the save, then the stamped image";

  recorded.emplace();
  ASSERT_TRUE(magick::undo_image(scan).ok());
  EXPECT_TRUE(recorded->synced_in_order({sync_of(scan), sync_of(scan.parent_path())})) << "the restored image";
}

TEST(DurableWrites, APdfCutByACopySyncsTheCopyAndItsFolder) {
  const magick::testing::ImageScratch scratch;
  const fs::path document = scratch.file("b.pdf");
  test_support::write_file(document, server::testing::build_drawn_pdf(1));
  server::testing::stamp_and_save(document, {{server::testing::stamp_spec("X")}});
  const std::string saved = test_support::read_file(document);
  // The marker searched for is the last one in the saved file, which the stamp's save wrote.
  const std::uint64_t marker = saved.rfind(server::testing::marker_text());

  // Recording starts before the file is opened, so every sync the cut makes is counted.
  const RecordedSyncs recorded;
  auto read_only = pdfkiln::File::open(document, pdfkiln::OpenMode::ReadOnly);
  ASSERT_TRUE(read_only.ok());
  const auto note = undo::read_marker_note(*read_only.value(), marker);
  ASSERT_TRUE(note.ok());
  const auto cut = undo::cut_at_undo_marker(std::move(read_only).value(), document, marker, note.value());
  ASSERT_TRUE(cut.ok()) << protocol_error(cut).DebugString();
  // The cut keeps exactly the bytes in front of the marker.
  EXPECT_EQ(test_support::read_file(document), saved.substr(0, marker));
  EXPECT_TRUE(recorded.synced_in_order({sync_of(document), sync_of(document.parent_path())}));
}

}  // namespace
}  // namespace pagemill
