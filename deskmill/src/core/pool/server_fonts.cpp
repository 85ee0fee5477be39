/*
 * Builds the table of standard font names and TrueType files that is sent to each new server.
 * FindStandardFontFiles walks the twelve fixed entries of kTwins, trying fixed packaged folders
 * first and a fontconfig listing second, and logs and skips any name for which neither gives a
 * file. InitializeFontsRequest then writes the found pairs into the request's ttf_path map,
 * converting each path with OsStringFromUtf8.
 */
#include "deskmill/src/core/pool/server_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "deskmill/src/core/pool/os_string_text.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kServerFontsTarget = "deskmill::server_fonts";

// One standard name and where its replacement is found: family and style feed the fontconfig
// query, and file_name the fixed-folder lookup.
struct LiberationTwin {
  std::string_view standard_name;
  std::string_view family;  // "Liberation Sans"
  std::string_view style;   // as fontconfig names it: "Regular", "Bold Italic"
  std::string_view file_name;
};

constexpr LiberationTwin kTwins[] = {
    {"Courier", "Liberation Mono", "Regular", "LiberationMono-Regular.ttf"},
    {"Courier-Oblique", "Liberation Mono", "Italic", "LiberationMono-Italic.ttf"},
    {"Courier-Bold", "Liberation Mono", "Bold", "LiberationMono-Bold.ttf"},
    {"Courier-BoldOblique", "Liberation Mono", "Bold Italic", "LiberationMono-BoldItalic.ttf"},
    {"Helvetica", "Liberation Sans", "Regular", "LiberationSans-Regular.ttf"},
    {"Helvetica-Oblique", "Liberation Sans", "Italic", "LiberationSans-Italic.ttf"},
    {"Helvetica-Bold", "Liberation Sans", "Bold", "LiberationSans-Bold.ttf"},
    {"Helvetica-BoldOblique", "Liberation Sans", "Bold Italic", "LiberationSans-BoldItalic.ttf"},
    {"Times-Roman", "Liberation Serif", "Regular", "LiberationSerif-Regular.ttf"},
    {"Times-Italic", "Liberation Serif", "Italic", "LiberationSerif-Italic.ttf"},
    {"Times-Bold", "Liberation Serif", "Bold", "LiberationSerif-Bold.ttf"},
    {"Times-BoldItalic", "Liberation Serif", "Bold Italic", "LiberationSerif-BoldItalic.ttf"},
};

// Where Debian's fonts-liberation2 and fonts-liberation put the files.
constexpr std::string_view kDebianFolders[] = {
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/truetype/liberation",
};

// Both a .ttf extension and a regular file are required; the error_code overload turns a missing
// or unreadable path into false instead of an exception.
bool IsTrueTypeFile(const std::filesystem::path& path) {
  std::error_code error;
  return path.extension() == ".ttf" && std::filesystem::is_regular_file(path, error);
}

// The deleters let unique_ptr free each fontconfig object on every return path of FontconfigFile,
// the early returns included.
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};

// The file that fontconfig lists for exactly this family and style. A match is not
// asked for: it would offer some other font when the twin is missing.
std::optional<std::filesystem::path> FontconfigFile(const LiberationTwin& twin) {
  // When fontconfig cannot initialise, the font counts as not found here and the caller logs it.
  if (FcInit() == FcFalse) return std::nullopt;
  // The views are copied into strings first because FcPatternBuild reads NUL-terminated text, and
  // a string_view need not end in one.
  const std::string family(twin.family);
  const std::string style(twin.style);
  const std::unique_ptr<FcPattern, PatternDeleter> pattern(
      FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, reinterpret_cast<const FcChar8*>(family.c_str()),
                     FC_STYLE, FcTypeString, reinterpret_cast<const FcChar8*>(style.c_str()), nullptr));
  const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, nullptr));
  if (!pattern || !objects) return std::nullopt;
  // FcFontList returns every installed font that matches both family and style exactly, with only
  // the file property filled in.
  const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return std::nullopt;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    // Entries with no file are skipped, as are files that are not .ttf, such as an .otf of the
    // same family; the first TrueType file listed wins.
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    const std::filesystem::path path(reinterpret_cast<const char*>(file));
    if (IsTrueTypeFile(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DebianFile(const LiberationTwin& twin) {
  // The folders are tried in order, so a file in the first folder is preferred over one in the
  // second.
  for (const std::string_view folder : kDebianFolders) {
    const std::filesystem::path path = std::filesystem::path(folder) / twin.file_name;
    if (IsTrueTypeFile(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::vector<StandardFontFile> FindStandardFontFiles() {
  std::vector<StandardFontFile> found;
  for (const LiberationTwin& twin : kTwins) {
    // The packaged files are looked for first: asking fontconfig loads its whole
    // configuration and keeps it for the life of the process.
    std::optional<std::filesystem::path> file = DebianFile(twin);
    // Fontconfig is asked only when neither fixed folder has the file.
    if (!file) file = FontconfigFile(twin);
    if (!file) {
      support::log_warn(kServerFontsTarget, "no {} {} font file found; the servers draw {} by its name",
                        twin.family, twin.style, twin.standard_name);
      continue;
    }
    // The name is copied out of the constant view into an owning string; the path is moved because
    // file is not used again.
    found.push_back({std::string(twin.standard_name), std::move(*file)});
  }
  return found;
}

numbrell::RequestWrapper InitializeFontsRequest(const std::vector<StandardFontFile>& fonts) {
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/initialize_fonts");
  auto& table = *request.mutable_initialize_fonts()->mutable_ttf_path();
  // Names are unique in kTwins, so each assignment adds a key; a repeated name would replace the
  // earlier file.
  for (const StandardFontFile& font : fonts) table[font.name] = OsStringFromUtf8(font.file.native());
  return request;
}

}  // namespace deskmill
