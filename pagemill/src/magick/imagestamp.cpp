#include "pagemill/src/magick/imagestamp.h"

#include <fcntl.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/imagescript.h"
#include "pagemill/src/magick/imageundocopy.h"
#include "pagemill/src/magick/runner.h"
#include "pagemillcore/src/server/os_string.h"
#include "pdfkiln/src/savedance.h"
#include "platform/src/fd_io.h"
#include "platform/src/folders.h"
#include "support/src/log.h"
#include "support/src/number_text.h"
#include "support/src/random_text.h"

namespace pagemill::magick {
namespace {

namespace protocol_error = pagemillcore::server::error;

// A new ".tmp" file of the temporary folder, created exclusively for this script. It
// stays after the run, where it tells what was asked of ImageMagick.
support::IoResult<std::filesystem::path> write_script_file(std::string_view script) {
  const std::filesystem::path folder = platform::temp_dir();
  for (int attempt = 0;; ++attempt) {
    const std::filesystem::path path = folder / (".tmp" + support::random_lowercase_alnum(6));
    platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return support::IoError::from_errno(errno);
    }
    TRY(platform::write_all(file, script));
    TRY(platform::close_checked(file));
    return path;
  }
}

bool is_jpeg_extension(std::string_view extension) {
  return extension == "jpg" || extension == "jpe" || extension == "jpeg";
}

// "stem-N.ext", the name ImageMagick gives the N-th frame written as a file of its own.
std::filesystem::path frame_piece(const std::filesystem::path& output, std::size_t frame) {
  std::string name = output.stem().string() + "-" + std::to_string(frame);
  if (output.has_extension()) name += output.extension().string();
  return output.parent_path() / name;
}

// The output and any pieces of it.
void remove_output(const std::filesystem::path& output) {
  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  for (std::size_t frame = 0; std::filesystem::remove(frame_piece(output, frame), ignored); ++frame) {
  }
}

support::ErrorChain corrupt(std::string context) {
  return support::ErrorChain(protocol_error::with_code(numbrell::Corrupt)).context(std::move(context));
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

// ImageMagick's exit status alone does not prove its output whole: a run that ends well
// may still leave a file cut short or empty, and such a file must never replace the
// image. The output is read back as a page count reads an image.
support::Result<void> check_read_back(const std::filesystem::path& stamped, const std::vector<FrameSize>& expected,
                                      const MagickTimeLimits& limits) {
  auto frames = identify_pages(stamped, limits);
  std::vector<FrameSize> found;
  if (frames.ok()) {
    for (const PageInfo& frame : frames.value())
      found.push_back({support::saturating_to_u32(frame.width), support::saturating_to_u32(frame.height)});
    if (found == expected) return {};
  }
  const std::string what = frames.ok() ? "holds " + size_list(found) : "cannot be read back (" + frames.error().text() + ")";
  return corrupt("ImageMagick ended well, but its output " + stamped.string() + " " + what + " where " +
                 size_list(expected) + " was due");
}

}  // namespace

support::Result<std::filesystem::path> stamped_output(const std::filesystem::path& output) {
  std::error_code failure;
  if (std::filesystem::is_regular_file(output, failure)) return output;
  remove_output(output);
  return corrupt("ImageMagick did not write " + output.string() + " as one file");
}

support::Result<server::Stamped> stamp_image(const numbrell::StampRequest& request, const FontMap& fonts,
                                             const MagickTimeLimits& limits) {
  std::error_code failure;
  const std::filesystem::path requested = pagemillcore::server::path_from_os_string(request.file_path());
  const std::filesystem::path image = std::filesystem::absolute(requested, failure);
  if (failure) return support::IoError::from_errno(failure.value());
  const std::filesystem::path output = pdfkiln::sibling_path(image, *pdfkiln::random_name_source());

  const std::vector<PageInfo> frames = TRY(identify_pages(image, limits));
  // A JPEG holds one frame; more would be written as several files, or as one that
  // keeps only the last frame.
  if (frames.size() > 1 && is_jpeg_extension(pdfkiln::lowercase_extension(image)))
    return corrupt(image.string() + " holds " + std::to_string(frames.size()) + " frames");

  const std::string copy_name = TRY(make_undo_copy(image));
  const ImageStampJob job{image, fonts.lookup(request.font()), request.font(), copy_name, output};
  const std::filesystem::path script =
      TRY_CONTEXT("writing the stamping script",
                  write_script_file(image_stamp_script(job, frames, request.stamp_specs())));

  auto run = run_magick({"-script", script.string()}, limits.for_script(frames.size(), pixel_count(frames)));
  if (!run.ok() || !run.value().success()) {
    remove_output(output);
    if (!run.ok()) return std::move(run).error();
    return corrupt(describe_failed_run("ImageMagick failed on " + script.string(), run.value()));
  }
  server::PendingSave::StampedCopy stamped(TRY(stamped_output(output)));
  TRY(check_read_back(stamped.path(), stamped_frame_sizes(frames, request.stamp_specs(), request.font()), limits));

  server::Stamped result{numbrell::StampResponse(),
                         server::PendingSave{server::PendingSave::Image{image, std::move(stamped)}}};
  const std::size_t stamped_frames = std::min(frames.size(), static_cast<std::size_t>(request.stamp_specs_size()));
  result.response.set_page_count(support::saturating_to_u32(static_cast<double>(frames.size())));
  result.response.set_page_stamped_count(support::saturating_to_u32(static_cast<double>(stamped_frames)));
  return result;
}

}  // namespace pagemill::magick
