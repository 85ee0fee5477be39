/*
 * Opens an image under a document lock, reopens that very locked file read-only through
 * /proc/self/fd, and reads its first four bytes to tell a TIFF from a JPEG. A file whose signature
 * is neither, or whose extension names the other kind, is refused as UnknownFileFormat.
 * format_text supplies both the words in those refusals and the format prefix that magick_fd_name
 * puts before a /dev/fd path.
 */
#include "pagemill/src/magick/image_file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "pagemill/src/common/document_lock.h"
#include "pagemillcore/src/answers/failure.h"
#include "pdfkiln/src/io/extensions.h"
#include "support/src/document_extensions.h"

namespace pagemill::magick {

using pagemillcore::answers::Refusal;

namespace {

// Four bytes cover every signature checked: a TIFF header's is exactly four, a JPEG's three.
constexpr std::size_t kSignatureLength = 4;

std::optional<ImageFormat> format_of_signature(std::string_view head) {
  // Little- and big-endian TIFF, each classic (42) or BigTIFF (43); a JPEG opens with
  // its start-of-image marker followed by the next marker's 0xFF.
  for (const std::string_view tiff : {std::string_view("II*\0", 4), std::string_view("MM\0*", 4),
                                      std::string_view("II+\0", 4), std::string_view("MM\0+", 4)})
    if (head == tiff) return ImageFormat::Tiff;
  // A head cut short by the end of the file matches no four-byte TIFF signature; a JPEG needs only
  // three bytes.
  if (head.starts_with("\xFF\xD8\xFF")) return ImageFormat::Jpeg;
  return std::nullopt;
}

std::optional<ImageFormat> format_of_name(const std::filesystem::path& path) {
  // A name without a known document extension counts as a PDF here, and so names no image kind;
  // the signature alone then decides.
  switch (pdfkiln::document_format(path).value_or(support::DocumentFormat::Pdf)) {
    case support::DocumentFormat::Tiff: return ImageFormat::Tiff;
    case support::DocumentFormat::Jpeg: return ImageFormat::Jpeg;
    case support::DocumentFormat::Pdf: return std::nullopt;
  }
  return std::nullopt;
}

std::string_view format_text(ImageFormat format) { return format == ImageFormat::Tiff ? "TIFF" : "JPEG"; }

support::IoResult<std::string> read_head(int fd) {
  std::array<char, kSignatureLength> head{};
  std::size_t filled = 0;
  // pread may return fewer bytes than asked, so reading goes on from the next offset until four
  // are filled or the file ends; an interrupted call is retried. A two-byte file yields a two-byte
  // head.
  while (filled < head.size()) {
    const ssize_t count = ::pread(fd, head.data() + filled, head.size() - filled, static_cast<off_t>(filled));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return support::IoError::from_errno(errno);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  return std::string(head.data(), filled);
}

support::ErrorChain unknown_format(std::string text) {
  return support::ErrorChain(Refusal(Refusal::Kind::UnknownFileFormat))
      .context(std::move(text));
}

}  // namespace

support::Result<OpenImage> open_image(const std::filesystem::path& path, platform::LockKind kind) {
  common::LockedDocument locked = TRY(common::open_locked_document(path, kind));
  // The lock wants the file open for writing; ImageMagick gets it for reading only, the
  // very file locked.
  std::unique_ptr<pdfkiln::File> file = TRY(pdfkiln::File::open(
      std::filesystem::path("/proc/self/fd") / std::to_string(locked.file->descriptor()), pdfkiln::OpenMode::ReadOnly));
  const std::string head = TRY(read_head(file->descriptor()));
  const std::optional<ImageFormat> format = format_of_signature(head);
  if (!format) return unknown_format(path.string() + " is neither a TIFF nor a JPEG image");
  const std::optional<ImageFormat> named = format_of_name(path);
  // The name only refuses on a clash: a file whose name has no image extension is accepted as
  // whatever its bytes say.
  if (named && named != format)
    return unknown_format(path.string() + " holds a " + std::string(format_text(*format)) + " image under the name of a " +
                          std::string(format_text(*named)));
  // The lock moves into the OpenImage, so it stays held for as long as the image is open.
  return OpenImage{path, std::move(file), *format, std::move(locked.lock)};
}

std::string magick_fd_name(ImageFormat format, int child_fd) {
  // For example, a TIFF on child descriptor 3 gives "TIFF:/dev/fd/3".
  return std::string(format_text(format)) + ":/dev/fd/" + std::to_string(child_fd);
}

}  // namespace pagemill::magick
