#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/src/result.h"
#include "ttc_explode/src/font_reader.h"

// Splits a TrueType collection (.ttc) into one .ttf per font.
namespace ttc_explode {

// One font of a collection: where its offset table starts, where its table directory
// ends, and its PostScript name.
struct FontRecord {
  std::uint32_t start = 0;
  std::uint64_t end = 0;
  std::string name;
};

// Writes each font of the collection as `folder`/<PostScript name>.ttf (creating the
// folder) and returns the paths written, in the collection's order. Nothing is written
// unless every font's header and name can be read. A name that is not one plain file
// name (empty, ".", "..", or holding "/", "\" or NUL) is skipped and makes the split
// fail after the other fonts have been written.
support::Result<std::vector<std::filesystem::path>> explode(const std::filesystem::path& collection,
                                                            const std::filesystem::path& folder);

// The first name record with name id 6 of the name table at `table_offset`, read as
// UTF-8 (invalid sequences become U+FFFD).
support::IoResult<std::string> postscript_name(FontReader& reader, std::uint32_t table_offset);

// A .ttf holding the font's offset table and directory, then the collection from offset
// end - start on, so that every table lands at the offset its record names. Written
// through a platform::TemporarySibling, synced and put in place.
support::IoResult<void> write_ttf(FontReader& reader, const FontRecord& font,
                                  const std::filesystem::path& path);

}  // namespace ttc_explode
