/*
 * Works on path strings: finding control characters and showing them escaped, stripping a document
 * extension, matching the extensions the desktop seeks, and splitting or joining at '/'.
 */
#include "deskmill/src/core/documents/file_names.h"

#include <algorithm>

#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

constexpr wchar_t kSeparator = L'/';

// C0, DEL and the C1 controls of U+0080 to U+009F, which no more stand in a name.
bool IsWideControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// `lower_suffix` must already be lowercase; only the text's tail is folded.
bool EndsWithIgnoringCase(std::string_view text, std::string_view lower_suffix) {
  if (text.size() < lower_suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - lower_suffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (AsciiLower(tail[i]) != lower_suffix[i]) return false;
  return true;
}

}  // namespace

// The unsigned cast keeps bytes 128 and above, such as UTF-8 continuation bytes, from counting as
// controls.
bool IsControlChar(char c) { return static_cast<unsigned char>(c) < 32; }

bool IsInvalidFileNameChar(char c) {
  if (IsControlChar(c)) return true;
  return std::string_view("\"/:<>\\|").find(c) != std::string_view::npos;
}

bool HoldsControlCharacter(std::wstring_view path) { return std::ranges::any_of(path, IsWideControl); }

std::wstring ShownPath(std::wstring_view path) {
  std::wstring shown;
  for (const wchar_t c : path) {
    if (!IsWideControl(c)) {
      shown += c;
      continue;
    }
    switch (c) {
      case L'\n': shown += L"\\n"; break;
      case L'\r': shown += L"\\r"; break;
      case L'\t': shown += L"\\t"; break;
      case L'\0': shown += L"\\0"; break;
      default: {
        // Controls reaching this branch are at most 0x9F, so two hex digits suffice: U+001B shows
        // as \x1b.
        constexpr std::wstring_view kHex = L"0123456789abcdef";
        shown += L"\\x";
        shown += kHex[static_cast<std::size_t>(c) >> 4];
        shown += kHex[static_cast<std::size_t>(c) & 0xF];
      }
    }
  }
  return shown;
}

std::string FileNameOf(std::string_view path) {
  std::string name = LastPathComponent(path);
  for (const support::DocumentExtension& extension : support::kDocumentExtensions) {
    // The Jpeg entry's text is used without a leading dot; every other entry gets one.
    const std::string suffix =
        (extension.format == support::DocumentFormat::Jpeg ? "" : ".") + std::string(extension.text);
    if (EndsWithIgnoringCase(name, suffix)) {
      // A name that is nothing but the suffix, such as ".pdf", is kept whole rather than emptied.
      if (suffix.size() < name.size()) name.resize(name.size() - suffix.size());
      break;
    }
  }
  return name;
}

std::optional<support::DocumentFormat> SoughtFormatByName(std::wstring_view name) {
  const std::wstring lowered = AsciiLowered(name);
  for (const support::DocumentExtension& extension : support::kDocumentExtensions) {
    // Only entries marked sought_by_desktop count, so other known formats give nothing.
    if (extension.sought_by_desktop && lowered.ends_with(L"." + Utf8ToWide(extension.text))) return extension.format;
  }
  return std::nullopt;
}

std::wstring DirectoryOf(std::wstring_view path) {
  const auto separator = path.rfind(kSeparator);
  // A path without '/' has no folder, and "/a.pdf" also gives the empty string.
  return std::wstring(separator == std::wstring_view::npos ? std::wstring_view() : path.substr(0, separator));
}

std::wstring BaseNameOf(std::wstring_view path) {
  const auto separator = path.rfind(kSeparator);
  return std::wstring(separator == std::wstring_view::npos ? path : path.substr(separator + 1));
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  // An empty part returns the other unchanged, with no separator added.
  if (name.empty()) return std::wstring(folder);
  if (folder.empty()) return std::wstring(name);
  // Exactly one separator ends up between the parts: "a/" and "/b" give "a/b", as do "a" and "b".
  const bool folder_ends = folder.back() == kSeparator;
  const bool name_starts = name.front() == kSeparator;
  std::wstring joined(folder);
  if (folder_ends && name_starts) joined.pop_back();
  if (!folder_ends && !name_starts) joined += kSeparator;
  joined += name;
  return joined;
}

}  // namespace deskmill
