#include "pagemill/src/server/count_pages.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pagemillcore/src/server/os_string.h"

namespace pagemill::server {
namespace {

namespace error = pagemillcore::server::error;

std::string lowercase_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool is_image_extension(const std::string& extension) {
  return extension == "jpg" || extension == "jpe" || extension == "jpeg" || extension == "tif" ||
         extension == "tiff";
}

pagemillcore::server::HandlerResult<numbrell::CountPagesResponse> count_pdf_pages(
    const std::filesystem::path&) {
  return error::with_note(numbrell::Unimplemented, "feature", "counting the pages of a PDF");
}

}  // namespace

pagemillcore::server::HandlerResult<numbrell::CountPagesResponse> count_pages(
    const numbrell::CountPagesRequest& request, const ImageFrameCounter& count_image_frames) {
  const std::filesystem::path path = pagemillcore::server::path_from_os_string(request.file_path());
  const std::string extension = lowercase_extension(path);
  if (extension == "pdf") return count_pdf_pages(path);
  if (!is_image_extension(extension)) return error::with_code(numbrell::UnknownFileFormat);
  support::Result<std::uint32_t> frames = count_image_frames(path);
  if (!frames.ok()) return error::from_any_error(std::move(frames).error());
  numbrell::CountPagesResponse response;
  response.set_page_count(frames.value());
  return response;
}

}  // namespace pagemill::server
