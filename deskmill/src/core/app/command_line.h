#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace deskmill {

// What the program was started for: a file, optionally with the request to stamp or to
// undo it and with its page count. A file without a switch is a document list to open.
class CommandLineParser {
 public:
  enum Action : std::int32_t { kNoAction = 0, kStamp = 1, kUndo = 2 };

  // One parameter, without its switch character when `is_switch` is set.
  void ParseParam(std::string_view param, bool is_switch, bool is_last);
  // The program's arguments after its own name. A switch is given with "-" or "/" in
  // any letter case; since "/" also starts every absolute path, a parameter starting
  // with "/" is a switch only when it names one of ours.
  void Parse(std::span<const std::string> args);

  std::int32_t action() const { return action_; }
  std::int32_t page_count() const { return page_count_; }
  const std::string& file_name() const { return file_name_; }

 private:
  std::int32_t action_ = kNoAction;
  std::int32_t page_count_ = 0;
  bool expect_page_count_ = false;
  std::string file_name_;
};

// The number at the start of `text` as the C library's text-to-integer conversion reads
// it (leading white space, a sign, digits; no digits give 0), held within 32 bits.
std::int32_t LeadingDecimal(std::string_view text);

}  // namespace deskmill
