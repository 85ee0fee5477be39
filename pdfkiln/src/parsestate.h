#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdfkiln/src/io/reader.h"
#include "pdfkiln/src/limits.h"
#include "support/src/log.h"

namespace pdfkiln {

// Byte classes of PDF syntax, looked up in a table: the parser asks for every byte.
namespace byte_class {
enum : std::uint8_t { Regular = 0, Whitespace = 1, Delimiter = 2 };
constexpr std::array<std::uint8_t, 256> kTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (const std::uint8_t byte : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) table[byte] = Whitespace;
  for (const char byte : std::string_view("%()/<>[]{}")) table[static_cast<std::uint8_t>(byte)] = Delimiter;
  return table;
}();
}  // namespace byte_class

constexpr bool is_pdf_whitespace(std::uint8_t byte) { return byte_class::kTable[byte] == byte_class::Whitespace; }
constexpr bool is_pdf_delimiter(std::uint8_t byte) { return byte_class::kTable[byte] == byte_class::Delimiter; }
constexpr bool is_pdf_regular(std::uint8_t byte) { return byte_class::kTable[byte] == byte_class::Regular; }

// The input of one parse: a borrowed reader, one byte of lookahead, the position of that
// byte, and the text of the token being read (kept only for messages). A read failure is
// logged and then behaves as the end of the input, so parsing never stops on one.
//
// Bytes are taken from the reader's own buffer where it has one; the reader learns how
// far the parse went when raw bytes are read and when the state ends, and stands then
// where it would after reading the bytes up to the lookahead one at a time.
class ParseState {
 public:
  ParseState(Reader& reader, std::string name);
  // Positions count from the reader's current offset (0 when it cannot tell).
  static ParseState at_current_position(SeekReader& reader, std::string name);

  ParseState(const ParseState&) = delete;
  ParseState& operator=(const ParseState&) = delete;
  ParseState& operator=(ParseState&&) = delete;
  ParseState(ParseState&& other) noexcept;
  ~ParseState();

  std::optional<std::uint8_t> peek() const { return lookahead_; }
  bool at(std::uint8_t byte) const { return lookahead_ == byte; }
  std::uint64_t position() const { return position_; }
  const std::string& name() const { return name_; }

  // Consumes the lookahead; read_next also appends the new byte to the token text.
  void read_next() { fetch(false, true); }
  void skip_next() { fetch(false, false); }
  void skip_whitespace_and_comments();
  // Takes the lookahead and the bytes after it as one raw run of out.size() bytes, then
  // reads the next lookahead. A failure (the end of the input included) ends the input.
  support::IoResult<void> read_raw(std::span<std::uint8_t> out);
  // The token text restarts, holding just the lookahead.
  void restart_token();

  // Entered for every array and dictionary; false (and the input ended) beyond the limit.
  bool enter_nesting();
  void leave_nesting() { --depth_; }

  // "name:offset token", line ends and backslashes escaped.
  std::string text() const;

  // Messages of the parser: the text form, ": " and the text. A trace text is made only
  // when trace lines are written; whether they are is asked once per parse, as every
  // token would ask.
  void warn(std::string_view target, std::string_view message) const;
  template <class MakeText>
  void trace(std::string_view target, MakeText&& make_text) const {
    if (tracing_) support::write_log(support::LogLevel::Trace, target, text() + ": " + make_text());
  }

 private:
  ParseState(Reader& reader, std::string name, std::uint64_t position);
  // Inline, as the parser takes every byte through it; only a refill of the buffer or
  // a reader without one goes out of line.
  void fetch(bool first, bool keep) {
    lookahead_.reset();
    if (ended_) return;
    std::uint8_t byte = 0;
    if (next_ != end_) {
      byte = *next_++;
    } else {
      const auto read = next_byte();
      if (!read) return;
      byte = *read;
    }
    lookahead_ = byte;
    if (keep && token_size_ < limits::kMaxTokenText) token_[token_size_++] = static_cast<char>(byte);
    if (!first) ++position_;
  }
  // The next byte; nullopt at the end (or a failure, which is logged).
  std::optional<std::uint8_t> next_byte();
  // Hands the bytes taken from the reader's buffer back to the reader as read.
  void settle();

  Reader* reader_;
  // The rest of the reader's buffer runs from next_ to end_; the bytes from settled_ to
  // next_ are taken but not yet handed back as read.
  const std::uint8_t* settled_ = nullptr;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::string name_;
  std::uint64_t position_ = 0;
  // Bytes; a plain array, as every byte read passes through it.
  std::array<char, limits::kMaxTokenText> token_{};
  std::size_t token_size_ = 0;
  std::optional<std::uint8_t> lookahead_;
  std::uint32_t depth_ = 0;
  bool ended_ = false;
  // Where the current token starts, and which of them last had a warning, and what.
  std::uint64_t token_start_ = 0;
  mutable std::uint64_t warned_token_start_ = 0;
  mutable std::string warned_message_;
  mutable std::uint32_t warnings_ = 0;
  bool tracing_ = support::log_enabled(support::LogLevel::Trace);
};

}  // namespace pdfkiln
