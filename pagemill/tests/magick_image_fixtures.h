#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/src/magick/fontmap.h"
#include "pagemill/tests/magick_fixtures.h"
#include "pagemillcore/src/server/bindings.h"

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
  static FontMap liberation_fonts();

 private:
  ScratchFolder root_;
  ScopedEnv home_{"MAGICK_HOME", kSystemMagickHome.string()};
  ScopedEnv data_;
  ScopedEnv temp_;
};

numbrell::StampRequest stamp_request(const std::filesystem::path& path, const std::vector<StampOf>& stamps,
                                     const std::string& font = "Helvetica");

// Runs Debian's convert (or another tool) and gives its standard output.
std::string convert(std::vector<std::string> arguments);
std::string identify_format(const std::string& format, const std::filesystem::path& image);
// The number of pixels that differ between two frames, after the same crop of both
// when one is given ("WxH+X+Y").
long differing_pixels(const std::string& a, const std::string& b, const std::string& crop = "");

// A grey 8-bit frame (LZW), an uncompressed grey frame and a Group 4 frame at 100 dpi.
void write_three_frame_tiff(const std::filesystem::path& path);

}  // namespace pagemill::magick::testing
