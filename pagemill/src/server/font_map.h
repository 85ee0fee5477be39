#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace pagemill::server {

// The font map of one connection: which TrueType file draws each standard-14 font name
// in image stamps, and the per-user folder that holds the fonts split out of TrueType
// collections. A new connection starts with an empty one (no entries, no folder);
// "/nbl/initialize_fonts" replaces it whole.
struct FontMap {
  std::map<std::string, std::filesystem::path> ttf_paths;  // exact names, case-sensitive
  std::filesystem::path fonts_dir;                         // empty: none
};

}  // namespace pagemill::server
