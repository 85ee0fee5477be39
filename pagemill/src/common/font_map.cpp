/*
 * Builds the font map that image stamps draw their standard-14 names with. initialize_fonts makes
 * the parent of the per-user fonts folder, then hands it to FontMap::create. create splits each
 * TrueType collection of the request into that folder, then copies the request's name-to-file
 * entries, leaving out any path that path_refusal rejects. lookup then tries the map, then a
 * same-named file in the folder, then the bare name.
 */
#include "pagemill/src/common/font_map.h"

#include <system_error>

#include "platform/src/folders.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"
#include "ttc_explode/src/explode.h"

namespace pagemill::common {
namespace {

constexpr std::string_view kFontMapTarget = "pagemill::magick::fontmap";

}  // namespace

FontMap FontMap::create(const numbrell::InitializeFontsRequest& request, std::filesystem::path fonts_dir) {
  for (const numbrell::OsString& collection : request.ttc_path()) {
    const std::filesystem::path path = protocol::path_from_os_string(collection);
    // A refused path may not be valid text, so it is logged as lossy UTF-8 and skipped before
    // explode sees it.
    if (protocol::path_refusal(collection)) {
      support::log_error(kFontMapTarget, "Failed to explode {}", support::lossy_utf8(path.native()));
      continue;
    }
    const auto written = ttc_explode::explode(path, fonts_dir);
    // A failed split logs its cause chain at debug level and the loop goes on; the collection's
    // fonts are simply absent from the folder.
    if (!written.ok()) {
      support::log_error(kFontMapTarget, "Failed to explode {}", path.string());
      for (const std::string& cause : written.error().chain()) support::log_debug(kFontMapTarget, "  {}", cause);
    }
  }
  FontMap fonts;
  for (const auto& [name, path] : request.ttf_path()) {
    if (const auto refusal = protocol::path_refusal(path)) {
      support::log_warn(kFontMapTarget, "font {}: {}; it is left out", name, *refusal);
      continue;
    }
    fonts.ttf_paths.emplace(name, protocol::path_from_os_string(path));
  }
  fonts.fonts_dir = std::move(fonts_dir);
  return fonts;
}

std::filesystem::path FontMap::lookup(std::string_view name) const {
  // Exact-name match first: a name with a different case misses here and falls through to the
  // folder.
  if (const auto mapped = ttf_paths.find(std::string(name)); mapped != ttf_paths.end()) return mapped->second;
  if (!fonts_dir.empty()) {
    // With fonts_dir "/d", the name "Courier" is looked for as "/d/Courier.ttf".
    const std::filesystem::path split = fonts_dir / (std::string(name) + ".ttf");
    std::error_code error;
    // The error_code overload turns a file-system error into "not a file" rather than an
    // exception, so lookup cannot fail.
    if (std::filesystem::is_regular_file(split, error)) return split;
  }
  return std::filesystem::path(name);
}

std::filesystem::path fonts_folder() {
  return platform::product_data_dir() / "fonts";
}

FontMap initialize_fonts(const numbrell::InitializeFontsRequest& request) {
  // The application's folders are made here; "fonts" itself only when a collection
  // is split into it.
  const std::filesystem::path fonts = fonts_folder();
  if (const support::IoResult<void> created = platform::create_dirs(fonts.parent_path()); !created.ok())
    support::log_error(kFontMapTarget, "Failed to create {}: {}", fonts.parent_path().string(),
                       created.error().message);
  return FontMap::create(request, fonts);
}

}  // namespace pagemill::common
