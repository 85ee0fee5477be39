#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "protocol/src/bindings.h"

namespace pagemill::common {

// The font map of one connection: which font draws each standard-14 font name in image
// stamps, and the per-user folder that holds the fonts split out of TrueType
// collections. A new connection starts with an empty one (no entries, no folder);
// "/nbl/initialize_fonts" replaces it whole.
struct FontMap {
  std::map<std::string, std::filesystem::path> ttf_paths;  // exact names, case-sensitive
  std::filesystem::path fonts_dir;                         // empty: none

  // Splits every collection of the request into `fonts_dir` (a collection that cannot
  // be split is logged and passed over) and keeps the request's map.
  static FontMap create(const numbrell::InitializeFontsRequest& request, std::filesystem::path fonts_dir);

  // What to hand ImageMagick for a font name: the mapped font, else the fonts folder's
  // file of that name, else the name itself. Never fails.
  std::filesystem::path lookup(std::string_view name) const;
};

// "fonts" in the product's per-user folder.
std::filesystem::path fonts_folder();

// The handler of "/nbl/initialize_fonts": the font map over the user's fonts folder.
// Never answered, so it never fails; problems are logged.
FontMap initialize_fonts(const numbrell::InitializeFontsRequest& request);

}  // namespace pagemill::common
