/*
 * ParseState feeds a PDF parser one lookahead byte at a time, taking bytes straight from the
 * reader's buffer and handing them back with consume() only in settle(), which runs before a
 * refill, before a raw read and on destruction. It also keeps the lookahead's offset, a capped
 * token text, the nesting depth and the warning counters.
 */
#include "pdfkiln/src/limits.h"
#include "pdfkiln/src/parsestate.h"

#include <utility>

#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pdfkiln {

namespace {
constexpr const char* kParseStateTarget = "pdfkiln::parsestate";
}

ParseState::ParseState(Reader& reader, std::string name) : ParseState(reader, std::move(name), 0) {}

ParseState::ParseState(Reader& reader, std::string name, std::uint64_t position)
    : reader_(&reader), name_(std::move(name)), position_(position) {
  // first leaves position_ at the start offset, the first lookahead's own offset; keep starts the
  // token text with that byte.
  fetch(true, true);
}

ParseState ParseState::at_current_position(SeekReader& reader, std::string name) {
  const auto position = reader.position();
  return ParseState(reader, std::move(name), position.ok() ? position.value() : 0);
}

// The pointers are taken and nulled, so the moved-from state's destructor settles nothing and
// consumes nothing.
ParseState::ParseState(ParseState&& other) noexcept
    : reader_(other.reader_),
      settled_(std::exchange(other.settled_, nullptr)),
      next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      name_(std::move(other.name_)),
      position_(other.position_),
      token_(other.token_),
      token_size_(other.token_size_),
      lookahead_(other.lookahead_),
      depth_(other.depth_),
      ended_(other.ended_),
      token_start_(other.token_start_),
      warned_token_start_(other.warned_token_start_),
      warned_message_(std::move(other.warned_message_)),
      warnings_(other.warnings_),
      tracing_(other.tracing_) {}

ParseState::~ParseState() { settle(); }

void ParseState::settle() {
  if (next_ != settled_) reader_->consume(static_cast<std::size_t>(next_ - settled_));
  settled_ = next_;
}

std::optional<std::uint8_t> ParseState::next_byte() {
  if (next_ == end_) {
    // The buffer's pointers may not outlive a refill, so what was taken from it is handed back
    // first.
    settle();
    const auto filled = reader_->fill_buffer();
    if (!filled.ok()) {
      ended_ = true;
      support::log_error(kParseStateTarget, "{}: Read failed. {}", text(), filled.error().text());
      return std::nullopt;
    }
    settled_ = next_ = filled.value().data();
    end_ = next_ + filled.value().size();
  }
  if (next_ != end_) return *next_++;
  // An empty buffer means either the end or a reader without a buffer; a one-byte read() tells
  // which.
  std::uint8_t byte = 0;
  const auto result = reader_->read(std::span(&byte, 1));
  if (!result.ok()) {
    ended_ = true;
    support::log_error(kParseStateTarget, "{}: Read failed. {}", text(), result.error().text());
    return std::nullopt;
  }
  if (result.value() > 1)
    support::log_error(kParseStateTarget, "read returned {} bytes when I asked for 1 byte", result.value());
  if (result.value() == 0) {
    ended_ = true;
    trace(kParseStateTarget, [] { return std::string("end of stream"); });
    return std::nullopt;
  }
  return byte;
}

support::IoResult<void> ParseState::read_raw(std::span<std::uint8_t> out) {
  if (out.empty()) return {};
  if (!lookahead_) return support::IoError::unexpected_eof();
  out[0] = *lookahead_;
  settle();
  settled_ = next_ = end_ = nullptr;
  const auto rest = read_exact(*reader_, out.subspan(1));
  if (!rest.ok()) {
    ended_ = true;
    lookahead_.reset();
    return rest;
  }
  // With the 1 that skip_next adds, position_ moves by out.size(): a lookahead at 10 and 4 bytes
  // take 10 to 13, and the new lookahead sits at 14.
  position_ += out.size() - 1;
  skip_next();
  return {};
}

void ParseState::skip_whitespace_and_comments() {
  // A comment is skipped up to its line end, which the next pass then skips as whitespace.
  while (lookahead_) {
    if (is_pdf_whitespace(*lookahead_)) {
      skip_next();
    } else if (*lookahead_ == '%') {
      while (lookahead_ && *lookahead_ != '\n' && *lookahead_ != '\r') skip_next();
    } else {
      return;
    }
  }
}

void ParseState::restart_token() {
  token_start_ = position_;
  token_size_ = 0;
  if (lookahead_) token_[token_size_++] = static_cast<char>(*lookahead_);
}

bool ParseState::enter_nesting() {
  // At 256 levels the next one is refused, and the input ends so the parse unwinds as it would at
  // the end.
  if (depth_ >= limits::kMaxNesting) {
    ended_ = true;
    lookahead_.reset();
    return false;
  }
  ++depth_;
  return true;
}

void ParseState::warn(std::string_view target, std::string_view message) const {
  if (!support::log_enabled(support::LogLevel::Warn) || warnings_ > limits::kMaxParseWarnings) return;
  // warnings_ > 0 keeps the initial zero start and empty message from matching; after that, one
  // fault is told once per token.
  if (warnings_ > 0 && token_start_ == warned_token_start_ && message == warned_message_) return;
  // The 21st distinct warning writes only the notice and lifts warnings_ to 21, which the first
  // check then silences.
  if (warnings_++ == limits::kMaxParseWarnings) {
    support::write_log(support::LogLevel::Warn, target, text() + ": Further warnings of this parse are left out.");
    return;
  }
  warned_token_start_ = token_start_;
  warned_message_ = message;
  support::write_log(support::LogLevel::Warn, target, text() + ": " + std::string(message));
}

std::string ParseState::text() const {
  std::string token;
  for (const char byte : std::string_view(token_.data(), token_size_)) {
    switch (byte) {
      case '\n':
        token += "\\n";
        break;
      case '\r':
        token += "\\r";
        break;
      case '\\':
        token += "\\\\";
        break;
      default:
        token += static_cast<char>(byte);
    }
  }
  // For example, name xref, a lookahead at 1200 and token text obj plus a line feed give xref:1200
  // obj\n.
  return name_ + ':' + std::to_string(position_) + ' ' + support::latin1_to_utf8(token);
}

}  // namespace pdfkiln
