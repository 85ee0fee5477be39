// What a user set on a document besides its bytes (owner and group, mode, an extended
// attribute, an ACL) is the document's after every save and undo, whichever road puts
// a file in its place. A document reached through a symbolic link is saved and undone
// in the file the link leads to, and the link stays a link. A document whose owner took
// away their own write permission is refused to a server running as root, as to anyone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <variant>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/undo/cut.h"
#include "pagemill/src/undo/marker_note.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "test_support/file_attributes_fixture.h"

namespace pagemill {
namespace {

namespace fs = std::filesystem;
using test_support::FileAttributes;

// Where the document is after a save or an undo, or what the client was told instead.
using Outcome = std::variant<fs::path, numbrell::Error>;

template <class Response>
std::optional<numbrell::Error> failure_of(const pagemillcore::answers::HandlerResult<Response>& result) {
  if (result.ok()) return std::nullopt;
  return protocol_error(result);
}

Outcome undone_to(const fs::path& document,
                  const pagemillcore::answers::HandlerResult<numbrell::UndoResponse>& undone) {
  if (const auto failed = failure_of(undone)) return *failed;
  if (!undone->has_new_file_path()) return document;
  return protocol::path_from_os_string(undone->new_file_path());
}

const server::testing::RequestSpec kPdfStamp{{server::testing::stamp_spec("ABC0001")}};

// A document the stamp could open for reading only (on a file system that refuses
// writes in place, say) takes the copy road: the save writes an updated copy, and undo
// a cut one. A `target` other than empty renames the document as it is saved.
Outcome stamp_and_save_pdf(const fs::path& document, bool by_copy, const fs::path& target = {}) {
  auto stamped = server::testing::stamp(document, kPdfStamp);
  if (const auto failed = failure_of(stamped)) return *failed;
  common::PendingSave::Pdf pending = std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result);
  if (by_copy)
    pending.document->file_box().replace(pdfkiln::File::open(document, pdfkiln::OpenMode::ReadOnly).value());
  const auto saved = stamp::save_pdf(std::move(pending), target);
  if (const auto failed = failure_of(saved)) return *failed;
  return target.empty() ? document : target;
}

Outcome save_pdf_in_place(const fs::path& document) { return stamp_and_save_pdf(document, false); }
Outcome save_pdf_by_copy(const fs::path& document) { return stamp_and_save_pdf(document, true); }
Outcome save_pdf_renamed_by_copy(const fs::path& document) {
  return stamp_and_save_pdf(document, true, document.parent_path() / "ABC0001.pdf");
}
Outcome undo_pdf(const fs::path& document) { return undone_to(document, server::testing::undo(document)); }

Outcome undo_pdf_by_copy(const fs::path& document) {
  const std::uint64_t marker = test_support::read_file(document).rfind(server::testing::marker_text());
  auto read_only = pdfkiln::File::open(document, pdfkiln::OpenMode::ReadOnly);
  const auto note = undo::read_marker_note(*read_only.value(), marker);
  return undone_to(document, undo::cut_at_undo_marker(std::move(read_only).value(), document, marker, note.value()));
}

Outcome save_image_as(const fs::path& image, const fs::path& target) {
  auto stamped = magick::stamp_image(magick::testing::stamp_request(image, {{"ABC0001"}}),
                                     magick::testing::ImageScratch::liberation_fonts());
  if (!stamped.ok()) return protocol_error(stamped.error());
  const auto saved =
      magick::save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), target);
  if (const auto failed = failure_of(saved)) return *failed;
  return target.empty() ? image : target;
}

Outcome save_image_in_place(const fs::path& image) { return save_image_as(image, {}); }
Outcome save_image_renamed(const fs::path& image) { return save_image_as(image, image.parent_path() / "ABC0001.tif"); }
Outcome undo_image(const fs::path& image) { return undone_to(image, magick::undo_image(image)); }

void write_pdf(const fs::path& path) { test_support::write_file(path, server::testing::build_drawn_pdf(1)); }

struct Road {
  std::string name;
  std::string file_name;
  void (*write)(const fs::path&);
  Outcome (*save)(const fs::path&);
  Outcome (*undo)(const fs::path&);
};

const Road kRoads[] = {
    {"PDF in place", "a.pdf", write_pdf, save_pdf_in_place, undo_pdf},
    {"PDF copy road", "a.pdf", write_pdf, save_pdf_by_copy, undo_pdf_by_copy},
    {"PDF renamed, copy road", "a.pdf", write_pdf, save_pdf_renamed_by_copy, undo_pdf_by_copy},
    {"image in place", "scan.tif", magick::testing::write_three_frame_tiff, save_image_in_place, undo_image},
    {"image renamed", "scan.tif", magick::testing::write_three_frame_tiff, save_image_renamed, undo_image},
};

// The attributes a user would set: as root, another user's file, whose ACL lets a named
// user write and the owning group only read, under a mask that shows as the group's
// write bit in the mode.
FileAttributes users_attributes() {
  const bool root = ::geteuid() == 0;
  return {root ? 1234 : ::geteuid(), root ? 5678 : ::getegid(), 0660, "kept",
          test_support::group_reads_under_write_mask(4321)};
}

void expect_kept(const FileAttributes& before, const fs::path& document) {
  const FileAttributes now = test_support::attributes_of(document);
  EXPECT_EQ(now.owner, before.owner) << "owner";
  EXPECT_EQ(now.group, before.group) << "group";
  EXPECT_EQ(now.mode, before.mode) << "mode " << std::oct << now.mode;
  EXPECT_EQ(now.user_attribute, before.user_attribute) << "extended attribute";
  EXPECT_EQ(now.acl, before.acl) << "ACL";
}

fs::path path_of(const Outcome& outcome) {
  if (const auto* failed = std::get_if<numbrell::Error>(&outcome)) {
    ADD_FAILURE() << failed->DebugString();
    return {};
  }
  return std::get<fs::path>(outcome);
}

TEST(KeptAttributes, EveryRoadKeepsOwnerModeAttributeAndAclAfterSaveAndUndo) {
  for (const Road& road : kRoads) {
    for (const bool through_link : {false, true}) {
      SCOPED_TRACE(road.name + (through_link ? ", through a symbolic link" : ""));
      const magick::testing::ImageScratch scratch;
      // Through a link, the file lies in a folder of its own and the link beside where
      // the user works.
      const fs::path file = scratch.file(through_link ? "files/" + road.file_name : road.file_name);
      fs::create_directories(file.parent_path());
      road.write(file);
      const fs::path document = scratch.file(road.file_name);
      if (through_link) fs::create_symlink(fs::path("files") / road.file_name, document);
      ASSERT_TRUE(test_support::set_attributes(file, users_attributes()))
          << "this file system takes no user attributes or ACLs";
      const FileAttributes before = test_support::attributes_of(file);
      const std::string original = test_support::read_file(file);

      const fs::path saved = path_of(road.save(document));
      ASSERT_FALSE(saved.empty());
      EXPECT_NE(test_support::read_file(file), original) << "the file the document names holds the stamp";
      EXPECT_EQ(fs::is_symlink(saved), through_link);
      {
        SCOPED_TRACE("after the save");
        expect_kept(before, saved);
      }

      const fs::path undone = path_of(road.undo(saved));
      ASSERT_EQ(undone, document);
      EXPECT_EQ(test_support::read_file(file), original);
      EXPECT_EQ(fs::is_symlink(undone), through_link);
      {
        SCOPED_TRACE("after the undo");
        expect_kept(before, undone);
      }
    }
  }
}

// Marks the document read-only as its owner would and expects `step` refused as
// another user's would be, with the document left as it was.
void expect_refused_read_only(const fs::path& document, Outcome (*step)(const fs::path&)) {
  ::chmod(document.c_str(), 0444);
  const std::string bytes = test_support::read_file(document);
  const Outcome outcome = step(document);
  ASSERT_TRUE(std::holds_alternative<numbrell::Error>(outcome)) << "went through";
  EXPECT_EQ(std::get<numbrell::Error>(outcome).error_code(), numbrell::Permission)
      << std::get<numbrell::Error>(outcome).DebugString();
  EXPECT_EQ(test_support::read_file(document), bytes);
}

// The system lets root write any file; a server running as root still refuses a file
// whose owner marked it read-only, as it refuses it to anyone, and leaves it as it is.
TEST(KeptAttributes, ADocumentItsOwnerMarkedReadOnlyIsRefusedToRootToo) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule that matters here is root's: run as root to see it";
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    const magick::testing::ImageScratch scratch;
    const fs::path document = scratch.file(road.file_name);
    road.write(document);
    ASSERT_EQ(::chown(document.c_str(), 1234, 5678), 0);
    {
      SCOPED_TRACE("save");
      expect_refused_read_only(document, road.save);
    }

    ::chmod(document.c_str(), 0644);
    const fs::path stamped = path_of(road.save(document));
    ASSERT_FALSE(stamped.empty());
    {
      SCOPED_TRACE("undo");
      expect_refused_read_only(stamped, road.undo);
    }
  }
}

}  // namespace
}  // namespace pagemill
