/*
 * Reads the arguments in one pass. Switches set the action, or arm a flag so that the next plain
 * parameter is taken as the page count. The first other plain parameter becomes the file name, and
 * LeadingDecimal reads the count, clamped to 32 bits.
 */
#include "deskmill/src/core/app/command_line.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace deskmill {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Compares byte by byte through tolower, so only ASCII letters match across case, and texts of
  // different lengths never match.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool IsOurSwitch(std::string_view name) {
  return EqualsIgnoringCase(name, "stamp") || EqualsIgnoringCase(name, "undo") || EqualsIgnoringCase(name, "pagecount");
}

}  // namespace

std::int32_t LeadingDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Far outside the 32-bit range the value only has to stay there, not grow further.
  constexpr std::int64_t kBeyond = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min(value * 10 + (text[at] - '0'), kBeyond);
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

void CommandLineParser::ParseParam(std::string_view param, bool is_switch, bool /*is_last*/) {
  if (is_switch) {
    if (EqualsIgnoringCase(param, "stamp")) action_ = kStamp;
    if (EqualsIgnoringCase(param, "undo")) action_ = kUndo;
    // Another switch before the value leaves the flag armed.
    if (EqualsIgnoringCase(param, "pagecount")) expect_page_count_ = true;
    return;  // no other switch means anything to this program
  }
  if (expect_page_count_) {
    expect_page_count_ = false;
    page_count_ = LeadingDecimal(param);
    return;
  }
  // Later plain parameters are dropped.
  if (file_name_.empty()) file_name_ = param;
}

void CommandLineParser::Parse(std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool is_last = i + 1 == args.size();
    // A lone "-" or "/" is no switch; "/stamp" is one, and "/home/a.pdf" is not.
    const bool is_switch = arg.size() > 1 && (arg[0] == '-' || (arg[0] == '/' && IsOurSwitch(arg.substr(1))));
    ParseParam(is_switch ? arg.substr(1) : arg, is_switch, is_last);
  }
}

}  // namespace deskmill
