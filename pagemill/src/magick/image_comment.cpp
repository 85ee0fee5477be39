#include "pagemill/src/magick/image_comment.h"

#include <unistd.h>

#include <array>
#include <cstdint>

#include "pagemill/src/magick/tiff_directory.h"

namespace pagemill::magick {
namespace {

constexpr std::uint16_t kImageDescriptionTag = 270;
constexpr std::size_t kLongestComment = 65533;  // a JPEG comment segment's payload at most

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kCommentMarker = 0xFE;
// The headers of real JPEG files hold a few dozen segments; a walk of thousands is no
// header to trust, and would only spend time on a crafted file.
constexpr std::size_t kMostJpegSteps = 4096;

bool read_jpeg_bytes(int fd, std::uint64_t offset, void* into, std::size_t size) {
  return ::pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// A marker that stands alone, without a length or a segment: a restart marker or TEM.
bool is_standalone_marker(unsigned char marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

std::string jpeg_comments(int fd) {
  std::array<unsigned char, 4> head{};
  if (!read_jpeg_bytes(fd, 0, head.data(), 2) || head[0] != kMarkerStart || head[1] != kStartOfImage) return {};
  std::string comments;
  std::uint64_t offset = 2;
  for (std::size_t step = 0; step < kMostJpegSteps; ++step) {
    if (!read_jpeg_bytes(fd, offset, head.data(), 2) || head[0] != kMarkerStart) break;
    const unsigned char marker = head[1];
    if (marker == kStartOfScan || marker == kEndOfImage) break;
    // A marker may be preceded by fill bytes.
    if (marker == kMarkerStart || is_standalone_marker(marker)) {
      offset += marker == kMarkerStart ? 1 : 2;
      continue;
    }
    if (!read_jpeg_bytes(fd, offset + 2, head.data() + 2, 2)) break;
    const std::size_t length = static_cast<std::size_t>(head[2]) << 8 | head[3];
    if (length < 2) break;
    if (marker == kCommentMarker) {
      std::string segment(length - 2, '\0');
      if (!read_jpeg_bytes(fd, offset + 4, segment.data(), segment.size())) break;
      comments += segment + "\n";
    }
    offset += 2 + length;
  }
  return comments;
}

}  // namespace

std::string first_frame_comment(int fd, ImageFormat format) {
  if (format == ImageFormat::Jpeg) return jpeg_comments(fd);
  const std::optional<TiffDirectory> first = TiffDirectory::first(fd);
  if (!first) return {};
  return first->text(kImageDescriptionTag, kLongestComment + 1).value_or(std::string());
}

}  // namespace pagemill::magick
