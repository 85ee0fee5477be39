#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_file.h"
#include "protocol/src/bindings.h"

namespace pagemill::magick {

// Appends the text as one double-quoted script string: line feed, carriage return,
// double quote and backslash escaped for the script reader, and percent signs doubled
// when `double_percent` is set (for the values that ImageMagick expands "%" escapes in).
void write_script_string(std::string& script, std::string_view text, bool double_percent);

// The text as ImageMagick must receive it to draw or store it literally: its text
// arguments take a backslash as an escape and a leading "@" as a file to read.
std::string magick_literal_text(std::string_view text);

// Appends the canvas enlargement that gives a dodging stamp a band of its own, measured
// as the frame stands after its automatic orientation.
void write_dodge_extent(std::string& script, std::string_view font_name, const numbrell::StampSpec& spec,
                        const PageInfo& page);

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The size in pixels of the font a stamp is drawn with on the frame.
float stamp_pixel_size(const numbrell::StampSpec& spec, const PageInfo& page);
// The stamp's distance in pixels from the frame's edges that its location names.
std::uint32_t stamp_offset(const numbrell::StampSpec& spec, const PageInfo& page);

// The size of every frame in the file that image_stamp_script writes, in order: the
// pages only, a stamped one as it stands after its automatic orientation, grown by a
// dodging stamp's band; any other as it was.
std::vector<FrameSize> stamped_frame_sizes(const std::vector<PageInfo>& frames,
                                           const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs,
                                           std::string_view font_name);

// What one stamping script works on. The image and the output are named as
// magick_fd_name gives them, never by their paths, and a font file as "/dev/fd/N".
struct ImageStampJob {
  std::string input;
  std::string font;       // the font file's descriptor name, or a font name
  std::string font_name;  // the request's font name
  std::string undo_copy_name;
  std::string output;
  ImageFormat format = ImageFormat::Tiff;
};

// The script that draws the i-th stamp on the i-th page in black, on a white ground where
// the page is too dark there for black to be read, notes the undo copy in the first
// page's comment and writes every page, in order, with its compression, bit depth and
// colour model, to the output (a YCbCr frame as RGB: ImageMagick 6 writes no other). A
// TIFF's thumbnails and masks are left out: they showed the pages unstamped.
// Then it reads the output back from the disk, its headers only, and prints the size of
// each frame found there as read_back_sizes takes it.
std::string image_stamp_script(const ImageStampJob& job, const std::vector<PageInfo>& frames,
                               const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs);

// The frame sizes that a stamping script printed, in order; nothing when its output
// holds anything else.
std::optional<std::vector<FrameSize>> read_back_sizes(std::string_view output);

}  // namespace pagemill::magick
