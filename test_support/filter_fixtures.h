/*
 * Helpers for filter tests: text turned into bytes, zlib and LZW encoders that produce input for
 * the decoders under test, a way to capture a shell tool's output for cross-checking, and
 * whole-file reads and writes.
 */
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::testing {

using cos::Bytes;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes zlib_compress(const Bytes& data) {
  // compressBound gives the most output compress2 can need; the buffer is then cut to the size
  // compress2 writes back.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// A plain LZW encoder, MSB first, that clears its table when it is full: the other
// side of the decoder under test.
inline Bytes lzw_encode(const Bytes& data, bool early_change) {
  Bytes out;
  std::uint32_t bits = 0;
  int bit_count = 0;
  // Codes start 9 bits wide and grow to at most 12.
  int width = 9;
  const auto emit = [&](std::uint32_t code) {
    // Each code is appended below the pending bits, and whole bytes leave from the top, so at most
    // 7 bits stay behind.
    bits = (bits << width) | code;
    bit_count += width;
    while (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> bit_count));
    }
  };
  std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t> table;
  // 258 is the first free code, after the 256 single bytes and the two codes 256 and 257.
  std::uint32_t next = 258;
  const std::uint32_t early = early_change ? 1 : 0;
  emit(256);
  // -1 marks that no string is pending yet, before the first byte.
  std::int64_t current = -1;
  for (const std::uint8_t byte : data) {
    if (current < 0) {
      current = byte;
      continue;
    }
    const auto key = std::make_pair(static_cast<std::uint32_t>(current), byte);
    if (const auto found = table.find(key); found != table.end()) {
      current = found->second;
      continue;
    }
    emit(static_cast<std::uint32_t>(current));
    // With early change the width grows once next reaches 512; without it, at 513.
    table[key] = next++;
    // The decoder learns each entry one code later, hence the extra one here.
    if (next + early > (1u << width) && width < 12) ++width;
    // At 4096 the 12-bit table is full: a clear is sent, and the encoder restarts at 9 bits with
    // an empty table.
    if (next == 4096) {
      emit(256);
      table.clear();
      next = 258;
      width = 9;
    }
    current = byte;
  }
  // The last pending string is flushed, then 257 ends the data.
  if (current >= 0) emit(static_cast<std::uint32_t>(current));
  emit(257);
  // Leftover bits are padded with zeros on the right to fill the last byte.
  if (bit_count > 0) out.push_back(static_cast<std::uint8_t>(bits << (8 - bit_count)));
  return out;
}

// Standard output of a shell command (a tool that checks our results).
inline std::string run(const std::string& command) {
  std::string out;
  // Only standard output is captured; a command that cannot be started gives an empty string.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no bytes.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pdfkiln::testing
