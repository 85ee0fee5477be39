#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/src/common/font_map.h"
#include "pagemill/tests/magick_fixtures.h"
#include "protocol/src/bindings.h"

// The setting of image stamping tests: Debian's ImageMagick 6, and a user whose data
// and temporary folders lie in a scratch folder.
namespace pagemill::magick::testing {

struct StampOf {
  std::string text;
  int location = numbrell::BottomCenter;
  float size = 12;
  float distance = 10;
  bool dodge = false;
};

class ImageScratch {
 public:
  ImageScratch();

  std::filesystem::path file(const std::string& name) const { return root_.path() / "docs" / name; }
  std::filesystem::path undo_folder() const;
  std::filesystem::path temp_folder() const { return root_.path() / "tmp"; }
  // Every regular file under the scratch folder with its bytes.
  std::vector<std::pair<std::filesystem::path, std::string>> snapshot() const;

  // The twelve standard font names mapped to the Liberation fonts.
  static common::FontMap liberation_fonts();

 private:
  ScratchFolder root_;
  ScopedEnv home_{"MAGICK_HOME", kSystemMagickHome.string()};
  ScopedEnv data_;
  ScopedEnv temp_;
};

// A file system mounted over `folder` for the life of the object: a tmpfs of its own
// (of `size`, as mount takes it), or another folder bound there, which is the same file
// system under another mount (a rename between mounts fails as between file systems).
// Mounting needs root, as the tests have here.
class ScratchMount {
 public:
  static ScratchMount tmpfs(const std::filesystem::path& folder, const std::string& size = "64m");
  static ScratchMount bound(const std::filesystem::path& source, const std::filesystem::path& folder);
  // An ext4 file system of `kib` KiB made in the file `disk` and mounted through a loop
  // device, as a user's disk is: full, it keeps what a write cut short had written.
  static ScratchMount ext4(const std::filesystem::path& disk, int kib, const std::filesystem::path& folder);
  ScratchMount(ScratchMount&& other) noexcept;
  ScratchMount& operator=(ScratchMount&&) = delete;
  ~ScratchMount();

  // Why nothing could be mounted; empty when it was.
  const std::string& failure() const { return failure_; }

 private:
  ScratchMount(std::filesystem::path folder, int mounted);
  ScratchMount(std::filesystem::path folder, std::string failure)
      : folder_(std::move(folder)), failure_(std::move(failure)) {}

  std::filesystem::path folder_;
  std::string failure_;
};

numbrell::StampRequest stamp_request(const std::filesystem::path& path, const std::vector<StampOf>& stamps,
                                     const std::string& font = "Helvetica");

// Stamps the image and saves it as the desktop's runs do, under `target` (empty: its
// own name), failing the test when either fails.
void stamp_and_save_image(const std::filesystem::path& image, const std::vector<StampOf>& stamps,
                          const std::filesystem::path& target = {});

// Runs Debian's convert (or another tool) and gives its standard output.
std::string convert(std::vector<std::string> arguments);
std::string identify_format(const std::string& format, const std::filesystem::path& image);
// The number of pixels that differ between two frames, after the same crop of both
// when one is given ("WxH+X+Y").
long differing_pixels(const std::string& a, const std::string& b, const std::string& crop = "");

// A grey 8-bit frame (LZW), an uncompressed grey frame and a Group 4 frame at 100 dpi.
void write_three_frame_tiff(const std::filesystem::path& path);

}  // namespace pagemill::magick::testing
