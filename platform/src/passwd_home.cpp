/*
 * Finds a user's home folder in passwd text. Each line is split at colons into exactly seven
 * fields, the third parsed as a uid and compared, and the sixth returned when absolute. Lines of
 * another field count, or with a uid field that is not a whole number, are skipped.
 */
#include "platform/src/passwd_home.h"

#include <array>
#include <charconv>

namespace platform {
namespace {

constexpr std::size_t kFields = 7;
constexpr std::size_t kUidField = 2;
constexpr std::size_t kHomeField = 5;

// The line's fields, or nothing when it has not exactly seven.
std::optional<std::array<std::string_view, kFields>> fields_of(std::string_view line) {
  std::array<std::string_view, kFields> fields;
  for (std::size_t index = 0; index < kFields; ++index) {
    const std::size_t colon = line.find(':');
    const bool last = index + 1 == kFields;
    // Every field but the last must end at a colon, and the last must hold none: "a:b:c" fails at
    // the fourth field.
    if (last != (colon == std::string_view::npos)) return std::nullopt;
    fields[index] = line.substr(0, colon);
    if (!last) line.remove_prefix(colon + 1);
  }
  return fields;
}

bool names_uid(std::string_view field, uid_t uid) {
  uid_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must parse: "10x", "" or a value beyond uid_t's range matches no uid.
  return error == std::errc{} && end == field.data() + field.size() && value == uid;
}

}  // namespace

std::optional<std::filesystem::path> home_in_passwd(std::string_view text, uid_t uid) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line needs no newline.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const auto fields = fields_of(line);
    if (!fields || !names_uid((*fields)[kUidField], uid)) continue;
    const std::string_view home = (*fields)[kHomeField];
    // The first line for the uid decides, even when its home is unusable.
    if (home.empty() || home.front() != '/') return std::nullopt;
    return std::filesystem::path(home);
  }
  return std::nullopt;
}

}  // namespace platform
