/*
 * Helpers that make TrueType collection files for tests. read_ttf splits a .ttf into its tagged
 * tables, and name_table builds a synthetic name table. build_collection packs a list of such
 * fonts into one collection with shared offsets. All multi-byte fields are written and read
 * big-endian.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Builds TrueType collections for tests out of real fonts' tables or made-up ones.
namespace ttc_explode::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes the low 16 bits most significant byte first; 0x1234 becomes bytes 0x12, 0x34, and higher
// bits are dropped by the char conversion.
inline void put_u16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value);
}
inline void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value >> 16);
  put_u16(out, value & 0xffff);
}
// Reads four big-endian bytes starting at `at`; the caller must ensure at + 4 does not pass the
// end of bytes.
inline std::uint32_t get_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
// Packs the four characters into one value with the first character in the top byte.
inline std::uint32_t tag(const char (&text)[5]) {
  return std::uint32_t(static_cast<unsigned char>(text[0])) << 24 |
         std::uint32_t(static_cast<unsigned char>(text[1])) << 16 |
         std::uint32_t(static_cast<unsigned char>(text[2])) << 8 | static_cast<unsigned char>(text[3]);
}

struct Table {
  std::uint32_t tag;
  std::string data;
};
using Font = std::vector<Table>;

// The tables of a .ttf file.
inline Font read_ttf(const std::filesystem::path& path) {
  const std::string bytes = read_file(path);
  // The table count sits at byte 4 of the sfnt header. Records begin at byte 12, 16 bytes each,
  // holding tag, checksum, offset and length; the checksum is skipped.
  const std::size_t count = (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
  Font font;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    font.push_back({get_u32(bytes, record), bytes.substr(get_u32(bytes, record + 8), get_u32(bytes, record + 12))});
  }
  return font;
}

// A name table of format 0 whose records (platform 3, encoding 1) hold the given
// (name id, bytes) pairs.
inline std::string name_table(const std::vector<std::pair<std::uint16_t, std::string>>& names) {
  std::string table;
  put_u16(table, 0);
  put_u16(table, static_cast<std::uint32_t>(names.size()));
  // String storage starts after the 6-byte header and 12 bytes per record; two names give 30.
  put_u16(table, static_cast<std::uint32_t>(6 + 12 * names.size()));
  std::string storage;
  for (const auto& [id, bytes] : names) {
    // Each record holds platform, encoding, language, name id, length, and offset within storage.
    for (const std::uint32_t field : {3u, 1u, 0x409u, std::uint32_t{id}, static_cast<std::uint32_t>(bytes.size()),
                                      static_cast<std::uint32_t>(storage.size())})
      put_u16(table, field);
    storage += bytes;
  }
  return table + storage;
}

// A collection of the fonts: header, every font's directory, then the tables, each on
// a 4-byte boundary, with offsets counted from the start of the collection.
inline std::string build_collection(const std::vector<Font>& fonts) {
  // The header takes 12 bytes plus 4 per font offset, and each directory adds 12 plus 16 per
  // table. With fonts of 3 and 1 tables the offsets are 20 and 80, and table data starts at 108.
  std::size_t directories = 12 + 4 * fonts.size();
  std::vector<std::size_t> font_offsets;
  for (const Font& font : fonts) {
    font_offsets.push_back(directories);
    directories += 12 + 16 * font.size();
  }
  std::string data;
  std::string out = "ttcf";
  put_u32(out, 0x00010000);
  put_u32(out, static_cast<std::uint32_t>(fonts.size()));
  for (const std::size_t offset : font_offsets) put_u32(out, static_cast<std::uint32_t>(offset));
  for (const Font& font : fonts) {
    put_u32(out, 0x00010000);
    put_u16(out, static_cast<std::uint32_t>(font.size()));
    // searchRange, entrySelector and rangeShift are left zero.
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, 0);
    for (const Table& table : font) {
      while (data.size() % 4 != 0) data += '\0';
      put_u32(out, table.tag);
      // Checksum written as zero.
      put_u32(out, 0);
      put_u32(out, static_cast<std::uint32_t>(directories + data.size()));
      put_u32(out, static_cast<std::uint32_t>(table.data.size()));
      data += table.data;
    }
  }
  return out + data;
}

}  // namespace ttc_explode::testing
