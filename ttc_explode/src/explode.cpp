/*
 * Splits a TrueType collection into separate font files. explode reads the collection header and
 * every font's offset table and PostScript name before it touches the disk, so an unreadable font
 * stops the split with nothing written. Only then does it create the folder and write each font
 * through write_ttf. Each file is the font's own directory followed by the collection's bytes from
 * that same offset on, so table offsets, which count from the start of the collection, stay valid.
 * Every step shares one FontReader and seeks it to absolute offsets, so no call relies on where an
 * earlier call left the reader.
 */
#include "ttc_explode/src/explode.h"

#include <optional>
#include <utility>

#include "platform/src/file_name.h"
#include "platform/src/folders.h"
#include "platform/src/temporary_sibling.h"
#include "support/src/text_encoding.h"

namespace ttc_explode {
namespace {

constexpr std::uint32_t kNameTag = 0x6e616d65;  // "name"
constexpr std::uint16_t kPostScriptNameId = 6;
// This is the size of the pieces used to copy table data; a piece never has to hold a whole font.
constexpr std::size_t kCopyChunk = 64 * 1024;

support::IoError invalid_data(std::string text) {
  return support::IoError::with_kind(support::IoKind::InvalidData, std::move(text));
}

// The offset table is a 12-byte header followed by 16-byte table records.
support::IoResult<FontRecord> read_font_record(FontReader& reader, std::uint32_t start) {
  TRY(reader.seek(start));
  TRY(reader.skip(4));  // sfnt version
  const std::uint16_t table_count = TRY(reader.read_u16());
  TRY(reader.skip(6));  // search range, entry selector, range shift
  std::optional<std::uint32_t> name_offset;
  for (std::uint16_t i = 0; i < table_count; ++i) {
    const std::uint32_t tag = TRY(reader.read_u32());
    TRY(reader.skip(4));  // checksum
    const std::uint32_t offset = TRY(reader.read_u32());
    TRY(reader.skip(4));  // length
    // If a font lists "name" twice, the first record wins.
    if (tag == kNameTag && !name_offset) name_offset = offset;
  }
  // This is computed in 64 bits because a start near 2^32 plus 12 + 16 × 65535 would overflow 32
  // bits. For example, a font with 2 tables at start 12 ends at 56.
  const std::uint64_t end = std::uint64_t{start} + 12 + 16 * std::uint64_t{table_count};
  if (!name_offset) return invalid_data("Font did not have a name table.");
  // This jumps away to the name table, which is why write_font_file seeks back to font.start
  // again.
  return FontRecord{start, end, TRY(postscript_name(reader, *name_offset))};
}

// Copies count bytes from the reader's position; the source ending early is an error.
support::IoResult<void> copy_exactly(FontReader& reader, std::uint64_t count, platform::TemporarySibling& out) {
  while (count > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyChunk));
    const std::string bytes = TRY(reader.read_bytes(chunk));
    TRY(out.write(bytes));
    count -= chunk;
  }
  return {};
}

support::IoResult<void> copy_to_end(FontReader& reader, platform::TemporarySibling& out) {
  while (true) {
    std::string chunk;
    // read_some returns zero only at the end of the file, which ends the copy.
    if (TRY(reader.read_some(kCopyChunk, chunk)) == 0) return {};
    TRY(out.write(chunk));
  }
}

// For example, with start 12 and end 56, this copies the 44 directory bytes and then the
// collection from offset 44 on. Each table recorded at collection offset N therefore sits at
// offset N of the new file.
support::IoResult<void> write_font_file(FontReader& reader, const FontRecord& font, platform::TemporarySibling& out) {
  const std::uint64_t header_size = font.end - font.start;
  TRY(reader.seek(font.start));
  TRY(copy_exactly(reader, header_size, out));
  TRY(reader.seek(header_size));
  return copy_to_end(reader, out);
}

}  // namespace

support::IoResult<std::string> postscript_name(FontReader& reader, std::uint32_t table_offset) {
  TRY(reader.seek(table_offset));
  TRY(reader.skip(2));  // format
  const std::uint16_t record_count = TRY(reader.read_u16());
  const std::uint16_t storage_offset = TRY(reader.read_u16());
  // Each name record is 12 bytes: three skipped fields, then id, length and offset.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> found;  // length, offset
  for (std::uint16_t i = 0; i < record_count; ++i) {
    TRY(reader.skip(6));  // platform, encoding, language
    const std::uint16_t name_id = TRY(reader.read_u16());
    const std::uint16_t length = TRY(reader.read_u16());
    const std::uint16_t offset = TRY(reader.read_u16());
    // Only the first record with id 6 is used, whatever its platform.
    if (name_id == kPostScriptNameId && !found) found = {length, offset};
  }
  if (!found) return invalid_data("Name table missing postscript font.");
  // The string offset counts from the table's storage area. For example, table 1000 plus storage
  // 30 plus offset 8 is a seek to 1038.
  TRY(reader.seek(std::uint64_t{table_offset} + storage_offset + found->second));
  return support::lossy_utf8(TRY(reader.read_bytes(found->first)));
}

support::IoResult<void> write_ttf(FontReader& reader, const FontRecord& font,
                                  const std::filesystem::path& path) {
  // The font is written to a sibling file and then moved onto `path`, so a failed write never
  // leaves a half-written font under the final name.
  platform::TemporarySibling out = TRY(platform::TemporarySibling::beside(path));
  TRY(write_font_file(reader, font, out));
  return out.put_in_place(path, platform::FinalMode::kAsNewFile);
}

support::Result<std::vector<std::filesystem::path>> explode(const std::filesystem::path& collection,
                                                            const std::filesystem::path& folder) {
  FontReader reader = TRY_CONTEXT("opening " + collection.string(), FontReader::open(collection));
  TRY(reader.skip(8));  // tag, major and minor version
  const std::uint32_t font_count = TRY(reader.read_u32());
  // Read the offsets one by one: a crafted count cannot make us reserve memory for it.
  std::vector<std::uint32_t> offsets;
  // A count larger than the file ends in an unexpected end of the data, not in a huge allocation.
  for (std::uint32_t i = 0; i < font_count; ++i) offsets.push_back(TRY(reader.read_u32()));

  std::vector<FontRecord> fonts;
  for (const std::uint32_t offset : offsets) fonts.push_back(TRY(read_font_record(reader, offset)));

  // This runs only after every font has been read, so a failed read creates no folder.
  TRY_CONTEXT("creating " + folder.string(), platform::create_dirs(folder));

  std::vector<std::filesystem::path> written;
  std::vector<std::string> refused;
  for (const FontRecord& font : fonts) {
    // Without this check, a name such as "/tmp/x" would replace `folder` entirely when joined with
    // operator/, and "../x" would leave the folder.
    if (!platform::is_plain_file_name(font.name)) {
      refused.push_back(font.name);
      continue;
    }
    const std::filesystem::path path = folder / (font.name + ".ttf");
    TRY_CONTEXT("writing " + path.string(), write_ttf(reader, font, path));
    written.push_back(path);
  }
  // Only the first refused name is reported, and only after the acceptable fonts are on disk.
  if (!refused.empty())
    return support::ErrorChain(invalid_data("PostScript name is not a plain file name: \"" +
                                            support::lossy_utf8(refused.front()) + "\""));
  return written;
}

}  // namespace ttc_explode
