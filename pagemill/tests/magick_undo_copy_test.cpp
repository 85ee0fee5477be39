// The undo copies of images that no stamped image names yet: a server killed while its
// stamp is pending (a client that stops a long TIFF stamp ends its server) leaves its
// copy behind, and the next server to make a copy removes it; a copy whose server still
// works on it, or whose saved image is in place, stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/src/common/imageundocopy.h"
#include "pagemill/src/common/saved_record.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "platform/src/unique_fd.h"

namespace pagemill::common {
namespace {

namespace fs = std::filesystem;
using magick::testing::ImageScratch;
using test_support::write_file;

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes an undo copy of `image` in a child process that is killed while it holds it.
void MakeCopyAndDie(const fs::path& image) {
  const pid_t child = fork();
  if (child == 0) {
    const auto copy = make_undo_copy(image);
    if (!copy.ok()) _exit(1);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child could not make its copy";
}

TEST(UndoCopies, TheCopyOfAKilledServerGoesWithTheNextCopyMadeAndLiveOnesStay) {
  const ImageScratch scratch;
  fs::create_directories(scratch.file("x").parent_path());
  for (const char* name : {"killed.tif", "saved.tif", "live.tif", "next.tif"}) write_file(scratch.file(name), name);

  // The first server was killed once its save had put in place the image that names
  // its copy: the image holds what the record of the save says.
  MakeCopyAndDie(scratch.file("saved.tif"));
  const fs::path folder = scratch.undo_folder();
  std::string saved_copy;
  for (const std::string& name : folder_names(folder))
    if (!name.ends_with(".claim")) saved_copy = name;
  ASSERT_FALSE(saved_copy.empty());
  {
    const platform::UniqueFd saved(::open(scratch.file("saved.tif").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(write_saved_record(saved_record_path(folder, saved_copy), describe_content(saved.get()).value()).ok());
  }
  MakeCopyAndDie(scratch.file("killed.tif"));
  ASSERT_EQ(folder_names(folder).size(), 4u) << "the saved copy and its record, the killed one's copy and claim";

  auto live = make_undo_copy(scratch.file("live.tif"));
  ASSERT_TRUE(live.ok());
  std::vector<std::string> left = folder_names(folder);
  EXPECT_EQ(left.size(), 4u) << "the saved copy and its record, the live copy and its claim";
  EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](const std::string& name) {
    return name.find("killed.tif") != std::string::npos;
  }));
  EXPECT_TRUE(std::find(left.begin(), left.end(), saved_copy) != left.end());

  {
    auto next = make_undo_copy(scratch.file("next.tif"));
    ASSERT_TRUE(next.ok());
    EXPECT_TRUE(fs::exists(folder / live.value().name())) << "a copy whose server works on it stays";
  }
  const std::string handed_on = live.value().name();
  ASSERT_TRUE(live.value().hand_on().ok());
  std::vector<std::string> kept{handed_on, saved_copy, saved_copy + ".saved"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(folder_names(folder), kept) << "a copy handed on, or given up by its own server, leaves no claim";
}

}  // namespace
}  // namespace pagemill::common
