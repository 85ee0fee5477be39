#include "pagemill/src/magick/identify.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include "pagemill/src/magick/runner.h"
#include "pagemillcore/src/answers/failure.h"
#include "support/src/log.h"
#include "support/src/number_text.h"

namespace pagemill::magick {
namespace {

using pagemillcore::answers::Refusal;

constexpr float kTallestPaperInches = 17.0f;
constexpr float kUnbelievableInches = 2 * kTallestPaperInches;
constexpr float kLetterInches = 11.0f;
// Pages are scanned or drawn between these resolutions, faxes and small pictures at the
// low end; a tag outside them (1, the "no unit" of many writers, or tens of thousands)
// is a mistake.
constexpr float kLowestResolution = 10.0f;
constexpr float kHighestResolution = 2400.0f;
constexpr float kAssumedResolution = 300.0f;
constexpr float kCentimetresPerInch = 2.54f;
constexpr std::size_t kFirstOrientationField = 7;
constexpr std::string_view kUnitField = "unit:";
constexpr std::string_view kSubfileField = "subfile:";

float plausible_resolution(float resolution) {
  return resolution >= kLowestResolution && resolution <= kHighestResolution ? resolution : kAssumedResolution;
}

// The value of the field that begins with `name`, after the five numbers (an empty
// field before it moves it forward); empty when there is none.
std::string_view named_field(const std::vector<std::string_view>& fields, std::string_view name) {
  for (std::size_t i = 5; i < fields.size(); ++i)
    if (fields[i].starts_with(name)) return fields[i].substr(name.size());
  return {};
}

// ImageMagick's names of a TIFF directory's NewSubfileType: a reduced-resolution image
// or a transparency mask belongs to a page and is none itself.
bool is_page_kind(std::string_view subfile) { return subfile != "REDUCEDIMAGE" && subfile != "MASK"; }

ColourModel colour_model(std::string_view field) {
  if (field == "palette") return ColourModel::Palette;
  if (field == "separated" || field == "CMYK") return ColourModel::Cmyk;
  if (field == "YCBCR" || field == "YCbCr") return ColourModel::YCbCr;
  if (field == "CIELAB" || field == "ICCLAB" || field == "ITULAB" || field == "CIELab") return ColourModel::Lab;
  return ColourModel::Direct;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t position = 0;
  while (true) {
    position = line.find_first_not_of(" \t\r\n\v\f", position);
    if (position == std::string_view::npos) return fields;
    const std::size_t end = std::min(line.find_first_of(" \t\r\n\v\f", position), line.size());
    fields.push_back(line.substr(position, end - position));
    position = end;
  }
}

support::Result<float> parse_float(std::string_view field) {
  // from_chars knows no leading plus sign, which a number may still carry.
  const std::string_view digits = field.starts_with('+') ? field.substr(1) : field;
  float value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
    return support::ErrorChain::message("invalid float literal: \"" + std::string(field) + "\"");
  return value;
}

std::optional<int> parse_int(std::string_view field) {
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// ImageMagick's orientation names in the order of their EXIF numbers 1 to 8.
constexpr std::array<std::string_view, 8> kOrientationNames = {
    "TopLeft", "TopRight", "BottomRight", "BottomLeft",
    "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

int orientation_number(std::string_view orientation) {
  if (const std::optional<int> number = parse_int(orientation)) return *number;
  for (std::size_t i = 0; i < kOrientationNames.size(); ++i)
    if (orientation == kOrientationNames[i]) return static_cast<int>(i) + 1;
  return 0;
}

// The named orientation is what -auto-orient follows; the EXIF number stands in when
// the name is missing or undefined. 0 when neither is known.
int orientation_of_fields(const std::vector<std::string_view>& fields) {
  std::optional<int> by_name;
  std::optional<int> by_number;
  for (std::size_t i = kFirstOrientationField; i < fields.size(); ++i) {
    const int number = orientation_number(fields[i]);
    if (number < 1 || number > 8) continue;
    std::optional<int>& slot = parse_int(fields[i]) ? by_number : by_name;
    if (!slot) slot = number;
  }
  return by_name.value_or(by_number.value_or(0));
}

support::Result<PageInfo> parse_frame_line(std::string_view line) {
  const std::vector<std::string_view> fields = split_fields(line);
  if (fields.size() < 5) return Refusal(Refusal::Kind::Corrupt);
  PageInfo page;
  page.compression = std::string(fields[0]);
  page.width = TRY(parse_float(fields[1]));
  page.height = TRY(parse_float(fields[2]));
  const float per_inch = named_field(fields, kUnitField) == "PixelsPerCentimeter" ? kCentimetresPerInch : 1.0f;
  page.x_resolution = plausible_resolution(TRY(parse_float(fields[3])) * per_inch);
  page.y_resolution = plausible_resolution(TRY(parse_float(fields[4])) * per_inch);
  if (fields.size() > 5) page.depth = static_cast<std::uint32_t>(std::max(parse_int(fields[5]).value_or(0), 0));
  if (fields.size() > 6) page.colours = colour_model(fields[6]);
  const int orientation = orientation_of_fields(fields);
  page.quarter_turns = quarter_turns_for_orientation(std::to_string(orientation));
  page.upright = orientation <= 1;
  page.is_page = is_page_kind(named_field(fields, kSubfileField));

  const float inches = page.height / page.y_resolution;
  const float believed = believed_height_inches(inches);
  if (believed != inches) {
    support::log_trace("pagemill::magick", "Page claimed to be {} inches tall; taking it as {}.",
                       support::shortest_decimal(inches), support::shortest_decimal(believed));
    const float factor = inches / believed;
    page.x_resolution *= factor;
    page.y_resolution *= factor;
  }
  page.pixels_per_point = page.y_resolution / 72.0f;
  return page;
}

}  // namespace

std::string identify_format(ImageFormat format) {
  // A TIFF's colour space as ImageMagick pings it is not yet the file's; its
  // photometric tag is. A JPEG has no such tag, and its colour space is read from it.
  const bool tiff = format == ImageFormat::Tiff;
  const std::string_view colours = tiff ? "%[tiff:photometric]" : "%[colorspace]";
  return "%C %w %h %x %y %z " + std::string(colours) + " %[EXIF:Orientation] %[orientation] " +
         std::string(kUnitField) + "%U" + (tiff ? " " + std::string(kSubfileField) + "%[tiff:subfiletype]" : "") +
         "\\n";
}

float believed_height_inches(float claimed) {
  if (!(claimed > kTallestPaperInches)) return claimed;
  if (claimed >= kUnbelievableInches) return kLetterInches;
  const float unbelief = (claimed - kTallestPaperInches) / (kUnbelievableInches - kTallestPaperInches);
  return kTallestPaperInches + unbelief * (kLetterInches - kTallestPaperInches);
}

std::uint8_t quarter_turns_for_orientation(std::string_view orientation) {
  // 5 (transpose) and 7 (transverse) mirror as well as turn; what counts for the
  // callers is that they swap width and height like 6 and 8.
  switch (orientation_number(orientation)) {
    case 3:
      return 2;
    case 5:
    case 6:
      return 1;
    case 7:
    case 8:
      return 3;
    default:
      return 0;
  }
}

support::Result<std::vector<PageInfo>> parse_identify_output(std::string_view output) {
  std::vector<PageInfo> pages;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    pages.push_back(TRY(parse_frame_line(line)));
  }
  return pages;
}

support::Result<std::vector<PageInfo>> identify_open_image(const std::filesystem::path& shown_name, int fd,
                                                          ImageFormat format, const MagickTimeLimits& limits) {
  const platform::CompletedProcess identify = TRY(run_magick(
      {"identify", "-format", identify_format(format), magick_fd_name(format, kImageFd)}, limits.identify, {fd}));
  if (!identify.success()) return identify_failure(shown_name, identify);
  return parse_identify_output(identify.output);
}

support::Result<std::vector<PageInfo>> identify_pages(const std::filesystem::path& path,
                                                     const MagickTimeLimits& limits) {
  const OpenImage image = TRY(open_image(path, platform::LockKind::kShared));
  return identify_open_image(path, image.fd(), image.format, limits);
}

std::vector<std::size_t> page_frames(const std::vector<PageInfo>& frames) {
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].is_page) pages.push_back(i);
  return pages;
}

}  // namespace pagemill::magick
