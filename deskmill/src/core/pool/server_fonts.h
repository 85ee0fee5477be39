#pragma once

// The font table every new server receives: each of the twelve standard font names
// mapped to the TrueType file of its Liberation twin, which has the same metrics.

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/src/numbrell.pb.h"

namespace deskmill {

struct StandardFontFile {
  std::string name;  // "Helvetica-Bold"
  std::filesystem::path file;
};

// The standard fonts whose Liberation file was found (in the Debian folders, else
// through fontconfig); a font without one is left out with a log line, and the server
// draws it by its name.
std::vector<StandardFontFile> FindStandardFontFiles();

// The "/nbl/initialize_fonts" request for the table: no id, no collections.
numbrell::RequestWrapper InitializeFontsRequest(const std::vector<StandardFontFile>& fonts);

}  // namespace deskmill
