#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pagemill::magick {

// One directory of a TIFF file, the header of one of its frames, read from the file
// without libtiff: classic TIFF and BigTIFF, in either byte order. Every offset and count
// in it is the file's word, and none may take a read outside the file.
class TiffDirectory {
 public:
  // The first directory of the TIFF open on `fd`; nothing when the file is neither TIFF
  // nor BigTIFF, or its directory lies outside it.
  static std::optional<TiffDirectory> first(int fd);
  // The directory that follows this one; nothing after the last, or when it lies outside
  // the file.
  std::optional<TiffDirectory> next() const;
  // The `index`-th directory (from 0); nothing as for first and next, or when the file
  // holds fewer.
  static std::optional<TiffDirectory> read(int fd, std::size_t index);

  // Whether the directory holds the tag, once or more, whatever its values.
  bool holds(std::uint16_t tag) const;

  // The tag's values, stored as unsigned integers (BYTE, SHORT, LONG or LONG8). Nothing
  // when the directory does not say plainly: the tag missing or given twice, of another
  // type, with no value or more than `most`, or values outside the file.
  std::optional<std::vector<std::uint64_t>> values(std::uint16_t tag, std::size_t most) const;

  // The tag's one value; nothing as for values, or when it has more than one.
  std::optional<std::uint64_t> value(std::uint16_t tag) const;

  // The tag's text (type ASCII), up to its first NUL. Nothing as for values: the tag
  // missing or given twice, of another type, empty or of more than `most` bytes, or
  // outside the file.
  std::optional<std::string> text(std::uint16_t tag, std::size_t most) const;

 private:
  // Where the file's numbers stand and how wide they are.
  struct Form {
    bool big_endian = false;
    bool big_tiff = false;
  };

  TiffDirectory(int fd, Form form, std::vector<unsigned char> entries, std::uint64_t next_offset)
      : fd_(fd), form_(form), entries_(std::move(entries)), next_offset_(next_offset) {}
  static std::optional<TiffDirectory> at(int fd, Form form, std::uint64_t offset);

  // The directory's one entry for the tag; none when it is missing or given twice.
  const unsigned char* only_entry(std::uint16_t tag) const;
  // The values of `entry`, `size` bytes each (0: a type not read), from the entry's own
  // field or where it points; nothing when there are none or more than `most`.
  std::optional<std::vector<unsigned char>> value_bytes(const unsigned char* entry, std::size_t size,
                                                        std::size_t most) const;

  std::size_t entry_size() const;
  std::size_t entry_count() const { return entries_.size() / entry_size(); }
  const unsigned char* entry(std::size_t i) const { return entries_.data() + i * entry_size(); }

  int fd_;
  Form form_;
  std::vector<unsigned char> entries_;
  std::uint64_t next_offset_;
};

}  // namespace pagemill::magick
