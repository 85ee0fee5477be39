#include "deskmill/src/core/documents/file_uri_list.h"

#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kLocalHost = "localhost";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

std::optional<int> HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// `lower` is in lower case; letters A to Z of `text` are compared as lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (AsciiLower(text[i]) != lower[i]) return false;
  return true;
}

// The path part after "file:": "///p", "//localhost/p" or "/p"; another host is a file
// of another machine, which this one cannot open under that name.
std::optional<std::string_view> PathPart(std::string_view rest) {
  if (!rest.starts_with("//")) return rest.starts_with('/') ? std::optional(rest) : std::nullopt;
  rest.remove_prefix(2);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  const bool local = host.empty() || (host.size() == kLocalHost.size() && StartsWithIgnoringCase(host, kLocalHost));
  if (!local) return std::nullopt;
  return rest.substr(slash);
}

// One path step, unescaped; nothing for a step that would not name a plain entry.
std::optional<std::string> DecodeStep(std::string_view step) {
  std::string decoded;
  for (std::size_t i = 0; i < step.size(); ++i) {
    char c = step[i];
    if (c == '%') {
      if (i + 2 >= step.size()) return std::nullopt;
      const std::optional<int> high = HexValue(step[i + 1]);
      const std::optional<int> low = HexValue(step[i + 2]);
      if (!high || !low) return std::nullopt;
      c = static_cast<char>(*high * 16 + *low);
      if (c == '\0' || c == '/') return std::nullopt;
      i += 2;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '?' || c == '#') {
      return std::nullopt;
    }
    decoded += c;
  }
  if (decoded.empty() || decoded == "." || decoded == "..") return std::nullopt;
  return decoded;
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Calls `take` with every line of `text`, LF or CR LF ended, trailing NULs cut off.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
  while (text.ends_with('\0')) text.remove_suffix(1);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    take(WithoutLineEnd(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The local path's bytes that a "file:" URI names, whether they are UTF-8 or not.
std::optional<std::string> LocalPathBytesOfFileUri(std::string_view uri) {
  if (!StartsWithIgnoringCase(uri, kFileScheme)) return std::nullopt;
  const std::optional<std::string_view> path = PathPart(uri.substr(kFileScheme.size()));
  if (!path) return std::nullopt;
  std::string_view steps = path->substr(1);
  // A folder may be written with a closing "/".
  if (steps.ends_with('/')) steps.remove_suffix(1);
  std::string decoded;
  while (true) {
    const std::size_t slash = steps.find('/');
    const std::optional<std::string> step = DecodeStep(steps.substr(0, slash));
    if (!step) return std::nullopt;
    decoded += '/' + *step;
    if (slash == std::string_view::npos) break;
    steps.remove_prefix(slash + 1);
  }
  return decoded;
}

// The path when `bytes` are UTF-8 text; invalid UTF-8 would be read as replacement
// characters, which is another name.
std::optional<std::wstring> TextPath(const std::string& bytes) {
  std::wstring wide = Utf8ToWide(bytes);
  if (WideToUtf8(wide) != bytes) return std::nullopt;
  return wide;
}

void TakeUriLine(std::string_view line, FileListPaths& list) {
  const std::string trimmed = TrimBlanks(line);
  if (trimmed.empty() || trimmed.starts_with('#')) return;
  const std::optional<std::string> bytes = LocalPathBytesOfFileUri(trimmed);
  if (!bytes) {
    list.refused.push_back({.shown = Utf8ToWide(trimmed)});
  } else if (std::optional<std::wstring> path = TextPath(*bytes)) {
    list.paths.push_back(std::move(*path));
  } else {
    list.refused.push_back({.shown = Utf8ToWide(*bytes), .name_not_text = true});
  }
}

}  // namespace

std::optional<std::wstring> LocalPathOfFileUri(std::string_view uri) {
  const std::optional<std::string> bytes = LocalPathBytesOfFileUri(uri);
  return bytes ? TextPath(*bytes) : std::nullopt;
}

std::wstring RefusedEntriesMessage(const std::vector<RefusedFileEntry>& refused) {
  // A list of thousands would make a message box taller than the screen.
  constexpr std::size_t kNamed = 10;
  std::wstring message;
  for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i) {
    const std::wstring_view shown = refused[i].shown;
    if (!message.empty()) message += L"\r\n\r\n";
    message += FormatString(refused[i].name_not_text ? StringId::DocumentNameNotText : StringId::NotALocalFile, {shown});
  }
  if (refused.size() > kNamed) {
    const std::wstring more = std::to_wstring(refused.size() - kNamed);
    message += L"\r\n\r\n" + FormatString(StringId::MoreEntriesLeftOut, {std::wstring_view(more)});
  }
  return message;
}

FileListPaths ParseUriList(std::string_view text) {
  FileListPaths list;
  ForEachLine(text, [&list](std::string_view line) { TakeUriLine(line, list); });
  return list;
}

FileListPaths ParseGnomeCopiedFiles(std::string_view text) {
  FileListPaths list;
  bool first = true;
  bool known_action = false;
  ForEachLine(text, [&](std::string_view line) {
    if (first) {
      first = false;
      known_action = line == "copy" || line == "cut";
    } else if (known_action) {
      TakeUriLine(line, list);
    }
  });
  return list;
}

std::string FormatUriList(const std::vector<std::wstring>& paths) {
  std::string text;
  for (const std::wstring& path : paths) {
    text += "file://";
    for (const char c : WideToUtf8(path)) {
      const auto byte = static_cast<unsigned char>(c);
      const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
      if (unreserved) {
        text += c;
      } else {
        text += '%';
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0xF];
      }
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace deskmill
