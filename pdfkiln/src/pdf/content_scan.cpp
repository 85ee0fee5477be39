// Reading content for what its operators leave open. Only q/Q, BT/ET, BMC/BDC/EMC, BI/ID
// and where strings, arrays, dictionaries, comments and inline images begin and end
// matter; every other byte is passed over as fast as a table lookup allows, and the
// inside of a string eight bytes at a time, since a page of text is kilobytes of strings
// and operands read on every page stamped.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "pdfkiln/src/parsestate.h"
#include "pdfkiln/src/pdf/content_state.h"

namespace pdfkiln::pdf {
namespace {

// What a byte starts outside strings and comments.
enum class Starts : std::uint8_t {
  // White space, and regular bytes that begin no operator the scan follows: numbers,
  // the other operators, keywords.
  Plain,
  Operator,  // "q", "Q", "B", "E", "I": an operator followed, at the start of a token
  Stray,     // delimiters that stand for themselves: ")", "{", "}"
  Comment,
  String,
  Angle,       // "<": a hex string, or "<<" a dictionary
  CloseAngle,  // ">", or ">>" the end of a dictionary
  Array,
  ArrayEnd,
  Name,
};

constexpr std::array<Starts, 256> kStarts = [] {
  std::array<Starts, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto as_byte = static_cast<std::uint8_t>(byte);
    table[byte] = is_pdf_delimiter(as_byte) ? Starts::Stray : Starts::Plain;
  }
  for (const char byte : std::string_view("qQBEI")) table[static_cast<std::uint8_t>(byte)] = Starts::Operator;
  table['%'] = Starts::Comment;
  table['('] = Starts::String;
  table['<'] = Starts::Angle;
  table['>'] = Starts::CloseAngle;
  table['['] = Starts::Array;
  table[']'] = Starts::ArrayEnd;
  table['/'] = Starts::Name;
  return table;
}();

// Sixteen bytes compared at once, by the compiler's vector extension: a lane per byte,
// all ones where the comparison holds.
using Lanes = std::uint8_t __attribute__((vector_size(16)));

// Where the next "(", ")" or "\\" lies from `at` on, sixteen bytes at a time: the text
// of a page is mostly long strings with none of them inside.
const std::uint8_t* next_string_delimiter(const std::uint8_t* at, const std::uint8_t* end) {
  for (; end - at >= 16; at += 16) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    const auto found = (lanes == '(') | (lanes == ')') | (lanes == '\\');
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    // The first byte in memory is the lowest of a little-endian half.
    if constexpr (std::endian::native == std::endian::little) {
      if (halves[0] != 0) return at + std::countr_zero(halves[0]) / 8;
      if (halves[1] != 0) return at + 8 + std::countr_zero(halves[1]) / 8;
    } else if ((halves[0] | halves[1]) != 0) {
      break;
    }
  }
  for (; at < end; ++at) {
    if (*at == '(' || *at == ')' || *at == '\\') return at;
  }
  return end;
}

// Dictionaries nested deeper than this are no content any producer writes; content that
// ends inside one is refused anyway, so past this the nesting is simply not followed.
constexpr std::size_t kMostDictionaries = 32;
// Closing costs a byte per open string on every page showing the content.
constexpr std::uint64_t kMostNestingToClose = 1024;

// A number begins with a digit, a sign or a point.
constexpr bool begins_number(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || byte == '+' || byte == '-' || byte == '.';
}

class ContentScanner {
 public:
  explicit ContentScanner(std::span<const std::uint8_t> content)
      : begin_(content.data()), at_(content.data()), end_(content.data() + content.size()) {}

  ContentEffect scan() {
    while (at_ < end_) {
      switch (kStarts[*at_]) {
        case Starts::Plain:
          skip_plain();
          break;
        case Starts::Operator: {
          // Inside another token, such as "Tq", it is none.
          if (at_ != begin_ && is_pdf_regular(at_[-1])) {
            ++at_;
            break;
          }
          const std::uint8_t* start = at_;
          while (++at_ < end_ && is_pdf_regular(*at_)) {
          }
          not_text_array();
          operate(start, static_cast<std::size_t>(at_ - start));
          break;
        }
        case Starts::Stray:
          not_text_array();
          ++at_;
          break;
        case Starts::Comment:
          while (++at_ < end_ && *at_ != '\n' && *at_ != '\r') {
          }
          break;
        case Starts::String:
          skip_literal_string();
          break;
        case Starts::Angle:
          if (at_ + 1 < end_ && at_[1] == '<') {
            not_text_array();
            open_dictionary();
            at_ += 2;
          } else {
            skip_hex_string();
          }
          break;
        case Starts::CloseAngle:
          if (at_ + 1 < end_ && at_[1] == '>') {
            close_dictionary();
            at_ += 2;
          } else {
            not_text_array();
            ++at_;
          }
          break;
        case Starts::Array:
          open_array();
          ++at_;
          break;
        case Starts::ArrayEnd:
          close_array();
          ++at_;
          break;
        case Starts::Name:
          not_text_array();
          while (++at_ < end_ && is_pdf_regular(*at_)) {
          }
          break;
      }
    }
    finish_unfinished();
    return effect_;
  }

 private:
  void skip_plain() {
    if (arrays_[0] == 0) {
      // Four bytes a round, with one test of the end for all four.
      for (++at_; end_ - at_ >= 4; at_ += 4) {
        if (kStarts[at_[0]] != Starts::Plain) return;
        if (kStarts[at_[1]] != Starts::Plain) return void(at_ += 1);
        if (kStarts[at_[2]] != Starts::Plain) return void(at_ += 2);
        if (kStarts[at_[3]] != Starts::Plain) return void(at_ += 3);
      }
      while (at_ < end_ && kStarts[*at_] == Starts::Plain) ++at_;
      return;
    }
    // Inside an array every token counts: only numbers keep it an array of text.
    if (is_pdf_regular(*at_) && (at_ == begin_ || !is_pdf_regular(at_[-1])) && !begins_number(*at_))
      not_text_array();
    ++at_;
  }

  void skip_literal_string() {
    std::uint64_t depth = 0;
    for (; (at_ = next_string_delimiter(at_, end_)) < end_; ++at_) {
      if (*at_ == '\\') {
        if (++at_ == end_) {
          unfinished().after_backslash = true;
          break;
        }
      } else if (*at_ == '(') {
        ++depth;
      } else if (--depth == 0) {
        ++at_;
        return;
      }
    }
    unfinished().string_depth = depth;
  }

  void skip_hex_string() {
    at_ = std::find(at_ + 1, end_, '>');
    if (at_ == end_) {
      unfinished().hex_string = true;
    } else {
      ++at_;
    }
  }

  // Inline image data runs from one white-space byte after "ID" to an "EI" standing
  // alone between white space (or the end).
  void skip_inline_image_data() {
    in_inline_image_ = true;
    if (at_ == end_) return;
    for (const std::uint8_t* at = at_ + 1; at + 1 < end_; ++at) {
      if (at[0] != 'E' || at[1] != 'I' || !is_pdf_whitespace(at[-1])) continue;
      if (at + 2 == end_ || !is_pdf_regular(at[2])) {
        at_ = at + 2;
        in_inline_image_ = false;
        return;
      }
    }
    at_ = end_;
  }

  // Arrays are counted by the dictionary they lie in; a closing bracket that does not
  // close the innermost object leaves what readers see open unknown.
  void open_array() {
    not_text_array();
    if (dictionaries_ == 0 && arrays_[0] == 0) text_array_ = true;
    ++arrays_[dictionaries_];
  }
  void close_array() {
    if (arrays_[dictionaries_] > 0) {
      --arrays_[dictionaries_];
    } else if (dictionaries_ > 0) {
      lost_ = true;
    }
  }
  void open_dictionary() {
    if (dictionaries_ == kMostDictionaries) {
      lost_ = true;
      return;
    }
    arrays_[++dictionaries_] = 0;
  }
  void close_dictionary() {
    if (dictionaries_ > 0 && arrays_[dictionaries_] == 0) {
      --dictionaries_;
    } else if (dictionaries_ > 0 || arrays_[0] > 0) {
      lost_ = true;
    }
  }

  // Anything but a number or a string inside the open array.
  void not_text_array() {
    if (arrays_[0] > 0) text_array_ = false;
  }

  UnfinishedObject& unfinished() { return effect_.ends_inside; }

  void finish_unfinished() {
    UnfinishedObject& object = unfinished();
    object.in_array = arrays_[0] > 0;
    const bool too_deep = object.string_depth > kMostNestingToClose;
    const bool closable = !lost_ && dictionaries_ == 0 && !in_inline_image_ && !too_deep &&
                          (arrays_[0] == 0 || (arrays_[0] == 1 && text_array_));
    if (!closable) object = UnfinishedObject{.unclosable = true};
  }

  // A closing operator ends what the stream itself opened, or else something from before.
  static void close(std::uint64_t& opened, std::uint64_t& closed) {
    if (opened > 0) {
      --opened;
    } else {
      ++closed;
    }
  }

  void operate(const std::uint8_t* op, std::size_t size) {
    if (size > 3) return;
    const auto is = [&](std::string_view name) {
      return name.size() == size && std::equal(name.begin(), name.end(), op);
    };
    switch (op[0]) {
      case 'q':
        if (size == 1) ++effect_.saved_states_opened;
        break;
      case 'Q':
        if (size == 1) close(effect_.saved_states_opened, effect_.saved_states_closed);
        break;
      case 'B':
        if (is("BT")) {
          effect_.in_text_object = true;
        } else if (is("BMC") || is("BDC")) {
          ++effect_.marked_sections_opened;
        } else if (is("BI")) {
          in_inline_image_ = true;
        }
        break;
      case 'E':
        if (is("ET")) {
          effect_.in_text_object = false;
        } else if (is("EMC")) {
          close(effect_.marked_sections_opened, effect_.marked_sections_closed);
        }
        break;
      case 'I':
        if (is("ID")) skip_inline_image_data();
        break;
      default:
        break;
    }
  }

  const std::uint8_t* const begin_;
  const std::uint8_t* at_;
  const std::uint8_t* const end_;
  // Arrays open outside any dictionary, and in each open dictionary, innermost last.
  std::array<std::uint64_t, kMostDictionaries + 1> arrays_{};
  std::size_t dictionaries_ = 0;
  bool lost_ = false;
  // The array open outside any dictionary has held only numbers and strings so far, as
  // the array of "TJ" does: the one kind every reader takes when it is ended.
  bool text_array_ = false;
  bool in_inline_image_ = false;  // after "BI", until the end of its data
  ContentEffect effect_;
};

}  // namespace

ContentEffect content_effect(std::span<const std::uint8_t> content) { return ContentScanner(content).scan(); }

}  // namespace pdfkiln::pdf
