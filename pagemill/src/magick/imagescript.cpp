#include "pagemill/src/magick/imagescript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "pagemill/src/magick/stamp_fit.h"
#include "pagemillcore/src/answers/location.h"
#include "support/src/number_text.h"

namespace pagemill::magick {
namespace {

using pagemillcore::answers::is_top;

constexpr std::string_view kUndoNotePrefix = "NumbrellUndo:";

numbrell::Location location_of(const numbrell::StampSpec& spec) {
  return pagemillcore::answers::stamp_location(static_cast<std::int32_t>(spec.location()));
}

std::string_view text_gravity(numbrell::Location location) {
  switch (location) {
    case numbrell::TopLeft:
      return "northwest";
    case numbrell::TopCenter:
      return "north";
    case numbrell::TopRight:
      return "northeast";
    case numbrell::BottomLeft:
      return "southwest";
    case numbrell::BottomRight:
      return "southeast";
    default:
      return "south";
  }
}

// Carriage returns, lone line feeds and CR LF pairs each end one line.
std::size_t line_breaks(std::string_view text) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++breaks;
  return breaks;
}

// The frame's measures after its automatic orientation: odd quarter turns exchange
// width with height and one resolution with the other.
struct UprightFrame {
  float width, height, x_resolution, y_resolution;
};

UprightFrame upright_frame(const PageInfo& page) {
  const bool turned = page.quarter_turns % 2 == 1;
  return {turned ? page.height : page.width, turned ? page.width : page.height,
          turned ? page.y_resolution : page.x_resolution, turned ? page.x_resolution : page.y_resolution};
}

FrameSize dodge_extent(std::string_view font_name, const numbrell::StampSpec& spec, const PageInfo& page) {
  const auto [width, height, x_resolution, y_resolution] = upright_frame(page);
  const float size = spec.font_size_in_points();
  const float line_height = font_name.find("Courier") != std::string_view::npos ? size * 1.2f : size + 1.0f;
  const float band_points =
      spec.distance_in_points() + line_height * static_cast<float>(1 + line_breaks(spec.text()));
  const float band = band_points / 72.0f * y_resolution;
  const float extra_width = band * (width / height) * (x_resolution / y_resolution);
  return {support::saturating_to_u32(width + extra_width), support::saturating_to_u32(height + band)};
}

// The settings that make the stamp black on the frame. ImageMagick 6 draws the fill's
// red, green and blue into the frame's own channels, whatever they stand for.
void write_black_fill(std::string& script, const PageInfo& page) {
  switch (page.colours) {
    case ColourModel::Cmyk:
      // On a CMYK frame red, green and blue go into its cyan, magenta and yellow, and
      // its black ink is never drawn: "black" gives no ink at all, "white" all three,
      // which prints black.
      script += " -fill white";
      break;
    case ColourModel::Palette:
      // Smoothed edges would ask for colours that the table cannot take.
      script += " +antialias -fill black";
      break;
    case ColourModel::YCbCr:
      // ImageMagick 6 writes no YCbCr frame but one it decodes to RGB itself (JPEG): the
      // frame is drawn on and written in RGB.
      script += " -colorspace sRGB -fill black";
      break;
    case ColourModel::Lab:
      script += " -fill rgb(0,50%,50%)";
      break;
    case ColourModel::Direct:
      script += " -fill black";
      break;
  }
}

// What turns a white drawn in grey into white on the frame: composited, a grey or RGB
// white would fill a CMYK frame's inks and a Lab frame's a* and b*.
std::string_view ground_colour_space(const PageInfo& page) {
  switch (page.colours) {
    case ColourModel::Cmyk:
      return " -colorspace CMYK";
    case ColourModel::Lab:
      return " -colorspace Lab";
    default:
      return "";
  }
}

// A stamp's box is cut into square cells a quarter of its height wide; black text
// cannot be read over a cell whose mean intensity is at most half, such as a scanner's
// black border or a fax's dark edge.
constexpr std::uint32_t kCellsHigh = 4;
// How far the white ground reaches past the text's box, to the size.
constexpr double kGroundMargin = 0.2;

// Lays a white ground under where the stamp will be drawn when a cell of that place is
// too dark for black text to be read, and leaves every pixel as it was otherwise. Only
// the stamp's box is read: its cells, told dark (0) or light (1), are averaged into one
// pixel, below 1 when any of them is dark, which becomes the opacity of a white box laid
// over the place. The gravity set here places the stamp too.
void write_ground(std::string& script, std::string_view font_name, const numbrell::StampSpec& spec,
                  const PageInfo& page) {
  script += " -gravity ";
  script += text_gravity(location_of(spec));
  if (spec.text().empty()) return;
  const double size = stamp_pixel_size(spec, page);
  const TextExtent text = stamp_text_extent(spec.text(), font_name, size);
  const std::uint32_t offset = stamp_offset(spec, page);
  const auto margin = std::min(offset, support::saturating_to_u32(kGroundMargin * size));
  const std::uint32_t width = support::saturating_to_u32(std::ceil(text.width)) + 2 * margin;
  const std::uint32_t height = support::saturating_to_u32(std::ceil(text.height)) + 2 * margin;
  const std::uint32_t sideways = is_centred(location_of(spec)) ? offset : offset - margin;
  const std::string box = std::to_string(width) + "x" + std::to_string(height);
  const std::string place = "+" + std::to_string(sideways) + "+" + std::to_string(offset - margin);
  const std::uint32_t cells_wide = std::max<std::uint32_t>(1, width * kCellsHigh / std::max<std::uint32_t>(height, 1));
  script += " ( +clone -crop " + box + place + " +repage -colorspace Gray -scale " + std::to_string(cells_wide) + "x" +
            std::to_string(kCellsHigh) + "! -threshold 50% -scale 1x1! -threshold 99.9% -negate -scale " + box +
            "! -alpha copy -fill white -colorize 100";
  script += ground_colour_space(page);
  script += " ) -geometry " + place + " -composite";
}

// Whether the frame can hold pixels that are not opaque: a JPEG file has no alpha
// channel, a fax-compressed frame has one bilevel sample a pixel, and a TIFF frame's
// header may show it has no sample but its colours.
bool may_be_transparent(ImageFormat format, const PageInfo& page) {
  return format != ImageFormat::Jpeg && !page.known_opaque && page.compression != "Group4" &&
         page.compression != "Fax";
}

// What the frame leaves with: its compression, bit depth and colour model.
void write_frame_form(std::string& script, ImageFormat format, const PageInfo& page) {
  // Drawing text gives the frame an alpha channel; a fax or Group 4 page must leave
  // with the one sample per pixel it came with. What was transparent shows on white,
  // except on CMYK, where ImageMagick 6 would lay its white over every pixel. On a frame
  // that was opaque the text is opaque too, and laying it on white, a pass over every
  // pixel, would change none.
  const bool flatten = page.colours != ColourModel::Cmyk && may_be_transparent(format, page);
  script += flatten ? " -alpha remove -alpha off" : " -alpha off";
  // At 8 bits a sample, and at 16, which is all that ImageMagick keeps, the writer's own
  // scaling gives the samples that setting the depth would; only other depths need the
  // pass over every pixel, so that a drawn bilevel frame still leaves with two levels.
  if (page.colours == ColourModel::Palette)
    script += " +dither -remap mpr:palette -type Palette";
  else if (page.depth != 0 && page.depth != 8 && page.depth < 16)
    script += " -depth " + std::to_string(page.depth);
  script += " -compress " + page.compression;
}

// A table holds at most this many colours.
constexpr std::size_t kMostPaletteColours = 256;

// Notes the frame's colours, and black and white, as the table that it leaves with: laying
// the drawn frame on the colours it had costs a fraction of choosing a new table for it.
// The file's own table names them without a look at any pixel; when there is none, or
// it has no room for black and white besides, the colours that the pixels use are taken.
void write_keep_palette(std::string& script, const PageInfo& page) {
  const std::vector<TableColour>& table = page.colour_table;
  const auto missing = [&](TableColour colour) { return std::find(table.begin(), table.end(), colour) == table.end(); };
  const std::size_t added = missing({}) + missing({0xffff, 0xffff, 0xffff});
  if (table.empty() || table.size() + added > kMostPaletteColours) {
    script += " ( +clone -unique-colors";
  } else {
    script += " (";
    for (const TableColour colour : table)
      script += fmt::format(" xc:#{:04X}{:04X}{:04X}", colour.red, colour.green, colour.blue);
  }
  script += " xc:black xc:white +append -write mpr:palette +delete )";
}

// What draws the stamp on the page numbered `page_number` from 0, with its frame as
// the current image.
void write_frame_operations(std::string& script, const ImageStampJob& job, std::size_t page_number,
                            const numbrell::StampSpec& spec, const PageInfo& page) {
  // Turning a frame keeps its old page geometry, where an exchanged width and height
  // would put a corner's stamp off the picture. An upright frame needs no turn.
  if (!page.upright) script += " -auto-orient";
  script += " +repage";
  if (page.colours == ColourModel::Palette) write_keep_palette(script, page);
  write_black_fill(script, page);
  script += " ";
  if (page_number == 0) {
    script += " -set comment ";
    write_script_string(script, magick_literal_text(std::string(kUndoNotePrefix) + job.undo_copy_name), true);
  }
  if (spec.dodge()) write_dodge_extent(script, job.font_name, spec, page);
  const std::string offset = std::to_string(stamp_offset(spec, page));
  script += " -pointsize " + support::shortest_decimal(stamp_pixel_size(spec, page));
  write_ground(script, job.font_name, spec, page);
  script += " -annotate +" + offset + "+" + offset + " ";
  write_script_string(script, magick_literal_text(spec.text()), true);
  write_frame_form(script, job.format, page);
}

// The frames of the image at `places` (ascending), as ImageMagick is asked to read
// them: runs of neighbours as ranges, "[0,2-5]".
std::string frames_of(const std::string& input, std::span<const std::size_t> places) {
  std::string name = input + "[";
  for (std::size_t i = 0; i < places.size();) {
    std::size_t last = i;
    while (last + 1 < places.size() && places[last + 1] == places[last] + 1) ++last;
    if (i > 0) name += ",";
    name += std::to_string(places[i]);
    if (last != i) name += "-" + std::to_string(places[last]);
    i = last + 1;
  }
  return name + "]";
}

// A frame of several is read on its own and drawn on inside parentheses, which leave
// it in its place in the list. Reading the file once per frame costs less than a clone
// of a frame read with the others: ImageMagick copies all of a clone's pixels at its
// first stroke. An image of one frame is read whole and drawn on directly.
void write_frame(std::string& script, const ImageStampJob& job, std::size_t page_number, std::size_t frame,
                 std::size_t frame_count, const numbrell::StampSpec& spec, const PageInfo& page) {
  if (frame_count == 1) {
    write_frame_operations(script, job, page_number, spec, page);
    script += "\n";
    return;
  }
  script += "( ";
  write_script_string(script, frames_of(job.input, std::span(&frame, 1)), false);
  write_frame_operations(script, job, page_number, spec, page);
  script += " )\n";
}

// ImageMagick 6 writes a TIFF frame compressed as JPEG only when that compression is
// also the setting of the write; a setting for all frames fits when they share one.
void write_shared_compression(std::string& script, const std::vector<PageInfo>& frames,
                              const std::vector<std::size_t>& pages) {
  if (pages.empty()) return;
  const std::string& first = frames[pages.front()].compression;
  for (const std::size_t page : pages)
    if (frames[page].compression != first) return;
  script += " -compress " + first;
}

}  // namespace

void write_script_string(std::string& script, std::string_view text, bool double_percent) {
  script += '"';
  for (const char c : text) {
    switch (c) {
      case '\n':
        script += "\\n";
        break;
      case '\r':
        script += "\\r";
        break;
      case '"':
        script += "\\\"";
        break;
      case '\\':
        script += "\\\\";
        break;
      case '%':
        script += double_percent ? "%%" : "%";
        break;
      default:
        script += c;
    }
  }
  script += '"';
}

std::string magick_literal_text(std::string_view text) {
  std::string literal;
  if (text.starts_with('@')) literal += '\\';
  for (const char c : text) {
    if (c == '\\') literal += '\\';
    literal += c;
  }
  return literal;
}

void write_dodge_extent(std::string& script, std::string_view font_name, const numbrell::StampSpec& spec,
                        const PageInfo& page) {
  const FrameSize extent = dodge_extent(font_name, spec, page);
  script += " -gravity ";
  script += is_top(location_of(spec)) ? "south" : "north";
  script += " -extent " + std::to_string(extent.width) + "x" + std::to_string(extent.height) + " ";
}

float stamp_pixel_size(const numbrell::StampSpec& spec, const PageInfo& page) {
  return spec.font_size_in_points() * page.pixels_per_point;
}

std::uint32_t stamp_offset(const numbrell::StampSpec& spec, const PageInfo& page) {
  return support::saturating_to_u32(spec.distance_in_points() / 72.0f * page.y_resolution);
}

std::vector<FrameSize> stamped_frame_sizes(const std::vector<PageInfo>& frames,
                                           const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs,
                                           std::string_view font_name) {
  std::vector<FrameSize> sizes;
  const std::vector<std::size_t> pages = page_frames(frames);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageInfo& page = frames[pages[i]];
    if (i >= static_cast<std::size_t>(specs.size())) {
      sizes.push_back({support::saturating_to_u32(page.width), support::saturating_to_u32(page.height)});
      continue;
    }
    const numbrell::StampSpec& spec = specs.Get(static_cast<int>(i));
    if (spec.dodge()) {
      sizes.push_back(dodge_extent(font_name, spec, page));
    } else {
      const UprightFrame upright = upright_frame(page);
      sizes.push_back({support::saturating_to_u32(upright.width), support::saturating_to_u32(upright.height)});
    }
  }
  return sizes;
}

std::string image_stamp_script(const ImageStampJob& job, const std::vector<PageInfo>& frames,
                               const google::protobuf::RepeatedPtrField<numbrell::StampSpec>& specs) {
  std::string script;
  const bool one_frame = frames.size() == 1;
  if (one_frame) {
    write_script_string(script, job.input, false);
    script += " ";
  }
  script += "-font ";
  write_script_string(script, job.font, false);
  script += " -fill black\n";
  // Only the pages are written: ImageMagick would write a thumbnail or mask as a page.
  const std::vector<std::size_t> pages = page_frames(frames);
  const std::size_t stamped = std::min(pages.size(), static_cast<std::size_t>(specs.size()));
  for (std::size_t i = 0; i < stamped; ++i)
    write_frame(script, job, i, pages[i], frames.size(), specs.Get(static_cast<int>(i)), frames[pages[i]]);
  if (!one_frame && stamped < pages.size()) {
    write_script_string(script, frames_of(job.input, std::span(pages).subspan(stamped)), false);
    script += "\n";
  }
  write_shared_compression(script, frames, pages);
  // The output name is a file name pattern to ImageMagick, where "%" is an escape.
  script += " -write ";
  write_script_string(script, job.output, true);
  // Reading the written file back in the same run spares starting ImageMagick again;
  // what is read is the file on the disk, not the frames in memory.
  script += "\n -delete 0--1 -ping ";
  write_script_string(script, job.output, true);
  script += " -format ";
  write_script_string(script, "%w %h\\n", false);
  script += " -identify";
  return script;
}

std::optional<std::vector<FrameSize>> read_back_sizes(std::string_view output) {
  std::vector<FrameSize> sizes;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = output.substr(0, end);
    output.remove_prefix(end + 1);
    FrameSize size;
    const char* const last = line.data() + line.size();
    const auto width = std::from_chars(line.data(), last, size.width);
    if (width.ec != std::errc() || width.ptr == last || *width.ptr != ' ') return std::nullopt;
    const auto height = std::from_chars(width.ptr + 1, last, size.height);
    if (height.ec != std::errc() || height.ptr != last) return std::nullopt;
    sizes.push_back(size);
  }
  return sizes;
}

}  // namespace pagemill::magick
