// Reading content for what its operators leave open. Only q/Q, BT/ET, BMC/BDC/EMC and
// where strings, arrays, dictionaries, comments and inline images begin and end matter;
// every other byte is passed over as fast as a table lookup allows, since a page of text
// is kilobytes of strings and operands read on every page stamped.
#include <algorithm>
#include <array>

#include "pdfkiln/src/parsestate.h"
#include "pdfkiln/src/pdf/content_state.h"

namespace pdfkiln::pdf {
namespace {

// What a byte starts outside strings and comments.
enum class Starts : std::uint8_t {
  Token,  // an operator, a number, a keyword: a run of regular bytes
  Nothing,  // white space, and delimiters that stand for themselves: ")", "{", "}"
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
  for (int byte = 0; byte < 256; ++byte)
    table[byte] = is_pdf_regular(static_cast<std::uint8_t>(byte)) ? Starts::Token : Starts::Nothing;
  table['%'] = Starts::Comment;
  table['('] = Starts::String;
  table['<'] = Starts::Angle;
  table['>'] = Starts::CloseAngle;
  table['['] = Starts::Array;
  table[']'] = Starts::ArrayEnd;
  table['/'] = Starts::Name;
  return table;
}();

// The bytes that matter inside a literal string.
constexpr std::array<bool, 256> kInString = [] {
  std::array<bool, 256> table{};
  table['('] = table[')'] = table['\\'] = true;
  return table;
}();

// Dictionaries nested deeper than this are no content any producer writes; content that
// ends inside one is refused anyway, so past this the nesting is simply not followed.
constexpr std::size_t kMostDictionaries = 32;
// Closing costs a byte per open string or array on every page showing the content.
constexpr std::uint64_t kMostNestingToClose = 1024;

class ContentScanner {
 public:
  explicit ContentScanner(std::span<const std::uint8_t> content)
      : at_(content.data()), end_(content.data() + content.size()) {}

  ContentEffect scan() {
    while (at_ < end_) {
      switch (kStarts[*at_]) {
        case Starts::Token: {
          const std::uint8_t* start = at_;
          while (++at_ < end_ && is_pdf_regular(*at_)) {
          }
          operate(start, static_cast<std::size_t>(at_ - start));
          break;
        }
        case Starts::Nothing:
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
            ++at_;
          }
          break;
        case Starts::Array:
          ++arrays_[dictionaries_];
          ++at_;
          break;
        case Starts::ArrayEnd:
          close_array();
          ++at_;
          break;
        case Starts::Name:
          while (++at_ < end_ && is_pdf_regular(*at_)) {
          }
          break;
      }
    }
    finish_unfinished();
    return effect_;
  }

 private:
  void skip_literal_string() {
    std::uint64_t depth = 0;
    for (; at_ < end_; ++at_) {
      if (!kInString[*at_]) continue;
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

  UnfinishedObject& unfinished() { return effect_.ends_inside; }

  void finish_unfinished() {
    UnfinishedObject& object = unfinished();
    object.arrays = arrays_[0];
    const bool too_deep = object.string_depth + object.arrays > kMostNestingToClose;
    object.unclosable = lost_ || dictionaries_ > 0 || in_inline_image_ || too_deep;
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

  const std::uint8_t* at_;
  const std::uint8_t* const end_;
  // Arrays open outside any dictionary, and in each open dictionary, innermost last.
  std::array<std::uint64_t, kMostDictionaries + 1> arrays_{};
  std::size_t dictionaries_ = 0;
  bool lost_ = false;
  bool in_inline_image_ = false;  // after "BI", until the end of its data
  ContentEffect effect_;
};

}  // namespace

ContentEffect content_effect(std::span<const std::uint8_t> content) { return ContentScanner(content).scan(); }

}  // namespace pdfkiln::pdf
