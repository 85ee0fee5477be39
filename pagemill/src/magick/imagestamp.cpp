#include "pagemill/src/magick/imagestamp.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

#include "pagemill/src/common/imageundocopy.h"
#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_file.h"
#include "pagemill/src/magick/image_limits.h"
#include "pagemill/src/magick/imagescript.h"
#include "pagemill/src/magick/runner.h"
#include "pagemill/src/magick/stamp_fit.h"
#include "pagemill/src/magick/stamped_copy.h"
#include "pagemill/src/magick/temp_file.h"
#include "pagemill/src/magick/tiff_directory.h"
#include "pagemill/src/magick/tiff_frame_samples.h"
#include "pdfkiln/src/io/file_opening.h"
#include "platform/src/file_version.h"
#include "platform/src/temporary_sibling.h"
#include "protocol/src/os_string.h"
#include "support/src/number_text.h"

namespace pagemill::magick {
namespace {

using pagemillcore::answers::Refusal;

// The descriptor numbers the stamped copy and the font file are handed to ImageMagick
// on, after the image.
constexpr int kOutputFd = kImageFd + 1;
constexpr int kFontFd = kOutputFd + 1;

// The font that draws the stamps, as ImageMagick is handed it. A font file is opened
// here and named by its descriptor, as an image is: ImageMagick reads a font name that
// begins with "@", "-" or "^" as a file to read, an X font or a PostScript font, and the
// file opened here is the file drawn with, even when its name is given to another file
// meanwhile. What opens no regular file is a font name, for ImageMagick to find among
// the fonts it knows.
struct StampFont {
  platform::UniqueFd file;
  std::string magick_name;
};

// ImageMagick has no way to take a font name that begins with one of these literally,
// and no font's name begins with one: such a name is refused rather than let it make
// ImageMagick read a file that the request names.
bool is_font_syntax(std::string_view name) {
  return name.starts_with('@') || name.starts_with('-') || name.starts_with('^');
}

support::Result<StampFont> open_font(const std::filesystem::path& font) {
  // Not blocking, since a font path may name a pipe that no one writes.
  platform::UniqueFd file(::open(font.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (file.get() >= 0 && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode))
    return StampFont{std::move(file), "/dev/fd/" + std::to_string(kFontFd)};
  if (is_font_syntax(font.native()))
    return support::ErrorChain(Refusal(Refusal::Kind::BadRequest, "the font \"" + font.string() +
                                                                      "\" names no font file, and a font name cannot "
                                                                      "begin with \"@\", \"-\" or \"^\""));
  return StampFont{platform::UniqueFd(), font.string()};
}

support::ErrorChain corrupt(std::string context) {
  return support::ErrorChain(Refusal(Refusal::Kind::Corrupt)).context(std::move(context));
}

double pixel_count(const std::vector<PageInfo>& frames) {
  double pixels = 0;
  for (const PageInfo& frame : frames) pixels += static_cast<double>(frame.width) * frame.height;
  return pixels;
}

std::string size_list(const std::vector<FrameSize>& sizes) {
  std::string text;
  for (const FrameSize& size : sizes) {
    text += text.empty() ? "" : ", ";
    text += std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  return text.empty() ? "no frames" : text;
}

// The error that keeps `wanted` bytes from the output's disk, if one does: no room, a
// quota, or a limit on the size of the files this process and ImageMagick write, which
// is checked first, since the system stops a process that writes past it.
std::optional<int> lack_of_room(int output_fd, off_t wanted) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(wanted) > limit.rlim_cur)
    return EFBIG;
  const int error = ::posix_fallocate(output_fd, 0, wanted);
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return error;
  return std::nullopt;
}

// Why ImageMagick gave no whole stamped copy: a disk without room for it is told as
// such, since ImageMagick's own words for it do not say (it may even end well with a
// file cut short, or one without even its header, "Not a TIFF"); anything else is
// Corrupt, said by `what`. The room asked for lies beyond what ImageMagick wrote: a
// stamped copy may be larger than the image, and a write that a full disk cut short
// leaves no room behind it.
support::ErrorChain failure_reason(const OpenImage& image, int output_fd, std::string what) {
  struct stat status {};
  const off_t original = ::fstat(image.fd(), &status) == 0 ? std::max<off_t>(status.st_size, 1) : 1;
  const off_t written = ::fstat(output_fd, &status) == 0 ? status.st_size : 0;
  if (const std::optional<int> error = lack_of_room(output_fd, written + original))
    return support::ErrorChain(support::IoError::from_errno(*error))
        .context("writing the stamped copy of " + image.path.string());
  return corrupt(std::move(what));
}

// ImageMagick's exit status alone does not prove its output whole: a run that ends well
// may still leave a file cut short or empty, and such a file must never replace the
// image. The script reads its output back from the disk and prints the frame sizes it
// found; when they are not the ones due, the output is read back again as a page count
// reads an image, which tells what is wrong with it, if anything.
std::optional<std::string> read_back_fault(const OpenImage& image, int output_fd, std::string_view printed,
                                           const std::vector<FrameSize>& expected, const MagickTimeLimits& limits) {
  if (read_back_sizes(printed) == expected) return std::nullopt;
  auto frames = identify_open_image("the stamped copy", output_fd, image.format, limits);
  std::vector<FrameSize> found;
  if (frames.ok()) {
    for (const PageInfo& frame : frames.value())
      found.push_back({support::saturating_to_u32(frame.width), support::saturating_to_u32(frame.height)});
    if (found == expected) return std::nullopt;
  }
  const std::string what = frames.ok() ? "holds " + size_list(found) : "cannot be read back (" + frames.error().text() + ")";
  return "ImageMagick ended well, but its stamped copy of " + image.path.string() + " " + what + " where " +
         size_list(expected) + " was due";
}

// What identify does not tell of a TIFF's frames, read from the file's own header: a
// palette frame's table spares ImageMagick counting the colours of every pixel to learn
// which the drawn frame may keep, and a frame known to be opaque needs no pass over every
// pixel to lay it on white. A directory of another size than identify gave for its frame
// is not that frame's, and tells nothing of it.
void read_tiff_headers(int fd, std::vector<PageInfo>& frames) {
  std::optional<TiffDirectory> directory = TiffDirectory::first(fd);
  for (PageInfo& frame : frames) {
    if (!directory) return;
    const std::optional<TiffFrameSamples> samples = read_tiff_frame_samples(*directory);
    if (!samples || static_cast<double>(samples->width) != frame.width ||
        static_cast<double>(samples->height) != frame.height)
      return;
    frame.known_opaque = samples->opaque;
    if (frame.colours == ColourModel::Palette)
      frame.colour_table = read_tiff_colour_table(*directory).value_or(std::vector<TableColour>{});
    directory = directory->next();
  }
}

}  // namespace

support::Result<common::Stamped> stamp_image(const numbrell::StampRequest& request, const common::FontMap& fonts,
                                             const MagickTimeLimits& limits) {
  std::error_code failure;
  const std::filesystem::path requested = protocol::path_from_os_string(request.file_path());
  const std::filesystem::path path = std::filesystem::absolute(requested, failure);
  if (failure) return support::IoError::from_errno(failure.value());

  OpenImage image = TRY(open_image(path, platform::LockKind::kShared));
  // Taken as the image is opened, before ImageMagick reads it, so that any change from
  // here on shows at the save.
  const platform::FileVersion version = TRY(platform::version_of(image.fd()));
  // As for a PDF: a file its owner made read-only is not replaced by a stamped one.
  if (const auto refused = pdfkiln::write_refused(image.path)) return *refused;
  std::vector<PageInfo> frames = TRY(identify_open_image(image.path, image.fd(), image.format, limits));
  if (image.format == ImageFormat::Tiff) read_tiff_headers(image.fd(), frames);
  TRY(refuse_oversized(image.path, frames));
  const std::size_t page_count = page_frames(frames).size();
  if (page_count == 0) return corrupt(image.path.string() + " holds no page, only thumbnails or masks");
  TRY(refuse_unfit_stamps(frames, request.stamp_specs(), request.font()));

  const StampFont font = TRY(open_font(fonts.lookup(request.font())));
  common::NewUndoCopy undo_copy = TRY(common::make_undo_copy(image.path));
  TempFile written = TRY_CONTEXT("creating the file ImageMagick writes", TempFile::create());
  const ImageStampJob job{magick_fd_name(image.format, kImageFd), font.magick_name, request.font(), undo_copy.name(),
                          magick_fd_name(image.format, kOutputFd), image.format};
  const TempFile script = TRY_CONTEXT("creating the stamping script", TempFile::create());
  TRY_CONTEXT("writing the stamping script", script.write(image_stamp_script(job, frames, request.stamp_specs())));

  std::vector<int> passed_fds = {image.fd(), written.fd()};
  if (font.file.get() >= 0) passed_fds.push_back(font.file.get());
  const platform::CompletedProcess run = TRY(run_magick(
      {"-script", script.path().string()}, limits.for_script(frames.size(), pixel_count(frames)), passed_fds));
  if (!run.success() && names_a_magick_limit(run.error_output))
    return support::ErrorChain(Refusal(
        Refusal::Kind::Unimplemented, describe_failed_run("ImageMagick cannot read " + image.path.string(), run)));
  if (!run.success())
    return failure_reason(image, written.fd(), describe_failed_run("ImageMagick failed on " + image.path.string(), run));
  if (std::optional<std::string> fault =
          read_back_fault(image, written.fd(), run.output,
                          stamped_frame_sizes(frames, request.stamp_specs(), request.font()), limits))
    return failure_reason(image, written.fd(), std::move(*fault));
  platform::TemporarySibling stamped =
      TRY_CONTEXT("keeping the stamped copy beside " + image.path.string(), copy_beside(written, image.path));

  const std::size_t stamped_frames = std::min(page_count, static_cast<std::size_t>(request.stamp_specs_size()));
  // The image is read: another server may change it from here on, which the save will find.
  image.lock.unlock();
  common::Stamped result{
      numbrell::StampResponse(),
      common::PendingSave{common::PendingSave::Image{image.path, std::move(stamped),
                                                     stamped_frames > 0 ? std::move(undo_copy) : common::NewUndoCopy(),
                                                     common::StampSource{std::move(image.lock), version}}}};
  result.response.set_page_count(support::saturating_to_u32(static_cast<double>(page_count)));
  result.response.set_page_stamped_count(support::saturating_to_u32(static_cast<double>(stamped_frames)));
  return result;
}

}  // namespace pagemill::magick
