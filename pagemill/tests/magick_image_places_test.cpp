// Images where users keep them: on another file system than the temporary and undo
// folders, and under more than one name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "protocol/src/os_string.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::ImageScratch;
using test_support::read_file;
using testing::ScratchMount;
using testing::stamp_request;

// Collects the file names in a folder and sorts them, so comparisons with expected lists do not
// depend on directory order. A folder that does not exist gives an empty list instead of a
// throwing directory_iterator.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> found;
  if (fs::exists(folder))
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  std::sort(found.begin(), found.end());
  return found;
}

// Stamps two stamps on the image and moves the pending Image out of the result's variant. On
// failure it records a non-fatal failure and returns a default Image, so the caller's own asserts
// report the problem instead of std::get throwing.
common::PendingSave::Image stamped_image(const fs::path& image) {
  auto stamped = stamp_image(stamp_request(image, {{"ABC0001"}, {"ABC0002"}}), ImageScratch::liberation_fonts());
  EXPECT_TRUE(stamped.ok()) << (stamped.ok() ? "" : stamped.error().text());
  if (!stamped.ok()) return {};
  return std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result));
}

// Each case mounts one folder somewhere else, then stamps, saves in place and undoes. Afterwards
// only the image may be left, with its original bytes.
TEST(ImageOnAnotherFileSystem, IsStampedSavedAndUndoneToTheSameBytes) {
  struct Case {
    std::string name;
    ScratchMount (*mount)(const ImageScratch&);
  };
  // Three placements: the image's folder on its own tmpfs, the temporary folder on its own tmpfs,
  // and the image's folder bind-mounted from a sibling of the temporary folder, which is the same
  // file system but a separate mount.
  const Case cases[] = {
      {"the image's folder on a tmpfs", [](const ImageScratch& scratch) { return ScratchMount::tmpfs(scratch.file("")); }},
      {"the temporary folder on a tmpfs",
       [](const ImageScratch& scratch) { return ScratchMount::tmpfs(scratch.temp_folder()); }},
      {"the image's folder bound from elsewhere on the same file system",
       [](const ImageScratch& scratch) { return ScratchMount::bound(scratch.temp_folder().parent_path() / "elsewhere", scratch.file("")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageScratch scratch;
    // mounted is declared after scratch, so it is destroyed first, before the folders it was
    // mounted on.
    const ScratchMount mounted = c.mount(scratch);
    // GTEST_SKIP returns from the whole test body, so a failed mount skips this case and every
    // case after it.
    if (!mounted.failure().empty()) GTEST_SKIP() << "no tmpfs could be mounted here: " << mounted.failure();
    const fs::path scan = scratch.file("scan.tif");
    testing::write_three_frame_tiff(scan);
    const std::string original = read_file(scan);

    common::PendingSave::Image pending = stamped_image(scan);
    // The stamped copy has no name, so its device is read through its descriptor and compared with
    // the device of the image's folder. In the temporary-folder tmpfs case, those two devices
    // differ from the temporary folder's.
    struct stat copy {};
    struct stat folder {};
    ASSERT_EQ(::fstat(pending.stamped.fd(), &copy), 0);
    ASSERT_EQ(::stat(scan.parent_path().c_str(), &folder), 0);
    EXPECT_EQ(copy.st_dev, folder.st_dev) << "the stamped copy lies on the image's file system";
    // An empty path saves over the image under its own name.
    const auto saved = save_image(std::move(pending), {});
    ASSERT_TRUE(saved.ok()) << protocol_error(saved).DebugString();
    EXPECT_NE(read_file(scan), original);
    // Only scan.tif remains beside the image: nothing stamped or temporary is left in its folder.
    EXPECT_EQ(names(scan.parent_path()), std::vector<std::string>{"scan.tif"});

    const auto undone = undo_image(scan);
    ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    EXPECT_EQ(read_file(scan), original);
    EXPECT_EQ(names(scan.parent_path()), std::vector<std::string>{"scan.tif"});
    EXPECT_TRUE(names(scratch.undo_folder()).empty());
    EXPECT_TRUE(names(scratch.temp_folder()).empty());
  }
}

TEST(ImageWithTwoNames, BothShowTheStampAndBothGetTheOriginalBack) {
  // An empty target saves in place, and "ABC0001.tif" saves under a new name. In both cases the
  // hard-linked exhibit.tif must end up as the same file as the saved one.
  for (const std::string target : {"", "ABC0001.tif"}) {
    SCOPED_TRACE(target);
    const ImageScratch scratch;
    const fs::path scan = scratch.file("scan.tif");
    const fs::path exhibit = scratch.file("exhibit.tif");
    testing::write_three_frame_tiff(scan);
    // Gives the one file a second name, so a save that wrote a new file under the first name would
    // part the two names.
    fs::create_hard_link(scan, exhibit);
    const std::string original = read_file(scan);

    const fs::path saved_as = target.empty() ? scan : scratch.file(target);
    const auto saved = save_image(stamped_image(scan), target.empty() ? fs::path() : saved_as);
    ASSERT_TRUE(saved.ok()) << protocol_error(saved).DebugString();
    EXPECT_NE(read_file(saved_as), original);
    // fs::equivalent compares device and inode, so the two names must still be a single file after
    // the save.
    EXPECT_TRUE(fs::equivalent(saved_as, exhibit)) << "one file under both names";
    std::vector<std::string> both = {saved_as.filename(), "exhibit.tif"};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(names(scratch.file("")), both);
    const std::vector<std::string> copies = names(scratch.undo_folder());
    // names() sorts, so front() is whichever entry sorts first; here that is expected to be the
    // undo copy.
    ASSERT_EQ(copies.size(), 2u) << "the undo copy and the record of the save";
    // Its bytes are still the original after the linked file was overwritten, so the undo copy is
    // not another link to it.
    EXPECT_EQ(read_file(scratch.undo_folder() / copies.front()), original) << "the undo copy is a file of its own";

    const auto undone = undo_image(saved_as);
    ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    // A new file path is reported only when the save gave the image a new name, which undo then
    // takes away.
    EXPECT_EQ(undone->has_new_file_path(), !target.empty());
    EXPECT_EQ(read_file(scan), original);
    EXPECT_EQ(read_file(exhibit), original);
    EXPECT_TRUE(fs::equivalent(scan, exhibit));
    // After undo, the target name is gone and the original two names remain.
    EXPECT_EQ(names(scratch.file("")), (std::vector<std::string>{"exhibit.tif", "scan.tif"}));
    EXPECT_TRUE(names(scratch.undo_folder()).empty());
  }
}

}  // namespace
}  // namespace pagemill::magick
