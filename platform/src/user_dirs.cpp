/*
 * Finds the folder that a name is given in text made of shell assignments, one per line. Each line
 * is trimmed, matched against the name and then an "=", and its value is handed to value_of.
 * value_of takes a double-quoted value that is either an absolute path or one that begins with
 * "$HOME", which it maps under the given home folder. A line that fails any step is skipped, so
 * the last line that passes decides the result.
 */
#include "platform/src/user_dirs.h"

namespace platform {
namespace {

constexpr std::string_view kHome = "$HOME";

std::string_view trim_start(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Takes the quotes off. "$HOME", "$HOME/" and "$HOME//Docs" give `home`, `home` and `home`/Docs.
// "$HOMEX" is refused, since after "$HOME" it neither ends nor goes on with "/".
std::optional<std::filesystem::path> value_of(std::string_view quoted, const std::filesystem::path& home) {
  if (quoted.size() < 2 || !quoted.starts_with('"') || !quoted.ends_with('"')) return std::nullopt;
  std::string_view value = quoted.substr(1, quoted.size() - 2);
  const bool relative = value.starts_with(kHome);
  if (relative) value.remove_prefix(kHome.size());
  // This check runs after "$HOME" is taken off, so only a leading "$HOME" passes: "$HOME/$X" is
  // refused.
  if (value.find_first_of("$`\\\"") != std::string_view::npos) return std::nullopt;
  if (relative) {
    if (!value.empty() && !value.starts_with('/')) return std::nullopt;
    while (value.starts_with('/')) value.remove_prefix(1);
    return value.empty() ? home : home / value;
  }
  if (!value.starts_with('/')) return std::nullopt;
  while (value.size() > 1 && value.ends_with('/')) value.remove_suffix(1);
  return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> user_dir_in(std::string_view text, std::string_view name,
                                                 const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim_start(text.substr(0, end));
    // Moves past the line and its newline; a last line without a newline empties the text and ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A longer name that begins with this one, such as "NAMEX=", fails the "=" check that follows.
    if (!line.starts_with(name)) continue;
    line = trim_start(line.substr(name.size()));
    if (!line.starts_with('=')) continue;
    line = trim_start(line.substr(1));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    // A value of another form is passed over: the last one in the documented form counts.
    if (std::optional<std::filesystem::path> dir = value_of(line, home)) found = std::move(dir);
  }
  return found;
}

}  // namespace platform
