#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pagemill/src/magick/runner.h"
#include "support/src/result.h"

namespace pagemill::magick {

// One frame of an image as ImageMagick reports it. A frame that claims to be taller than
// 11 inches has its resolutions scaled until it is 11 inches tall, so that a stamp keeps
// its size against the page when a scan states a wrong resolution.
struct PageInfo {
  std::string compression;  // ImageMagick's name, such as None, LZW, Group4 or JPEG
  float width = 0;
  float height = 0;
  float x_resolution = 0;  // pixels per inch
  float y_resolution = 0;
  float pixels_per_point = 0;
  // Clockwise quarter turns that -auto-orient applies, 0 to 3; odd for the orientations
  // whose automatic correction swaps width and height.
  std::uint8_t quarter_turns = 0;

  friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

// The identify format: one line per frame. After compression, size and resolution come
// the EXIF orientation (empty when the image has none) and ImageMagick's own
// orientation, which also covers a TIFF's Orientation tag and is what -auto-orient
// follows: the stamp must land on the frame as it will be shown.
inline constexpr const char* kIdentifyFormat =
    "%C %w %h %x %y %[EXIF:Orientation] %[orientation]\\n";

// Quarter turns for an orientation given as the EXIF number (1 to 8) or as
// ImageMagick's name (TopLeft ... LeftBottom); 0 for anything else.
std::uint8_t quarter_turns_for_orientation(std::string_view orientation);

// The frames of identify's output in the format above. A line with fewer than five
// fields is Corrupt; a size or resolution that is not a number is a parse error.
support::Result<std::vector<PageInfo>> parse_identify_output(std::string_view output);

// Runs ImageMagick's identify on the image. An identify that fails (not an image, no
// such file) is UnknownFileFormat; a program that cannot be started is its IoError.
support::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& path,
                                                     const MagickTimeLimits& limits = {});

// The page count of a TIFF or JPEG: its number of frames. Errors as identify_pages,
// for the caller to turn into a protocol Error with from_any_error.
support::Result<std::uint32_t> count_image_frames(const std::filesystem::path& path,
                                                  const MagickTimeLimits& limits = {});

}  // namespace pagemill::magick
