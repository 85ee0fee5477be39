#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pagemill/src/magick/image_file.h"
#include "pagemill/src/magick/runner.h"
#include "pagemill/src/magick/tiff_colour_table.h"
#include "support/src/result.h"

namespace pagemill::magick {

// How a frame's samples stand for colours, as far as drawing black on it differs.
enum class ColourModel {
  Direct,   // grey, bilevel or RGB: black is black
  Palette,  // indices into a colour table, which black must join
  Cmyk,     // inks: black must be drawn as ink
  YCbCr,    // luma and chroma: ImageMagick 6 draws into them as if they were RGB
  Lab,      // CIE L*a*b*: black has neutral a* and b*, stored at half their range
};

// One frame of an image as ImageMagick reports it from the file's header. A resolution
// given per centimetre is taken per inch; one outside what any page is drawn at (a stray
// tag, or none) counts as 300 pixels per inch. A frame's resolution is believed while it
// makes the frame no taller than the tallest paper (see believed_height_inches), so that
// a stamp has its asked size on every paper a document is printed on.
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
  std::uint32_t depth = 0;  // bits per sample; 0 when not told
  ColourModel colours = ColourModel::Direct;
  // False for a TIFF directory that is no page of the document: a reduced-resolution
  // copy of a page (a thumbnail) or a transparency mask.
  bool is_page = true;
  // False when -auto-orient would turn or mirror the frame.
  bool upright = true;
  // A palette frame's colour table as the file gives it, when it was read; empty otherwise.
  std::vector<TableColour> colour_table;
  // True when the file's header shows that every pixel of the frame is opaque; false
  // when one may not be, or when the header was not read or does not say plainly.
  bool known_opaque = false;

  friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

// The identify format of an image of that format: one line per frame. After
// compression, size, resolution and bit depth come the colour model (a TIFF's
// photometric interpretation, a JPEG's colour space), the EXIF orientation (empty when
// the image has none) and ImageMagick's own orientation, which also covers a TIFF's
// Orientation tag and is what -auto-orient follows: the stamp must land on the frame as
// it will be shown. Then, each behind its name, the unit of the resolution and for a
// TIFF the kind of directory (empty for a page). Every field is read from the header,
// without decoding a pixel.
std::string identify_format(ImageFormat format);

// Quarter turns for an orientation given as the EXIF number (1 to 8) or as
// ImageMagick's name (TopLeft ... LeftBottom); 0 for anything else.
std::uint8_t quarter_turns_for_orientation(std::string_view orientation);

// The frames of identify's output in the format above. A line with fewer than five
// fields is Corrupt; a size or resolution that is not a number is a parse error. The
// fields after the fifth may be missing.
support::Result<std::vector<PageInfo>> parse_identify_output(std::string_view output);

// The height in inches a frame claiming `claimed` inches is taken to have. Up to the
// tallest paper a document comes on (17 inches: tabloid, above A3, legal and A4) the
// claim is believed. A taller claim comes from a resolution that is no measurement: a
// writer's default of 72 or 96 pixels per inch on a scan, which would make the stamp a
// fraction of its size; such a frame is taken ever nearer to a letter page's 11 inches,
// reached at twice the tallest paper. The step between is a ramp, so that one row more
// never shrinks or grows the stamp by a jump.
float believed_height_inches(float claimed);

// The descriptor number an image is handed to ImageMagick on.
inline constexpr int kImageFd = 3;

// Runs ImageMagick's identify on the open image, or on a file of that format. An
// identify that fails is UnknownFileFormat; a program that cannot be started is its
// IoError.
support::Result<std::vector<PageInfo>> identify_open_image(const std::filesystem::path& shown_name, int fd,
                                                          ImageFormat format, const MagickTimeLimits& limits = {});

// Opens the image (see open_image) and identifies it.
support::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& path,
                                                     const MagickTimeLimits& limits = {});

// The places among the frames of those that are pages, in order.
std::vector<std::size_t> page_frames(const std::vector<PageInfo>& frames);

}  // namespace pagemill::magick
