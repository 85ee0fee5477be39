/*
 * Keeps the recent-file entries newest first, each holding a command id from a fixed pool that Add
 * takes from and gives back to, and builds each entry's menu label.
 */
#include "deskmill/src/core/storage/recent_files.h"

#include <algorithm>

namespace deskmill {
namespace {

constexpr std::size_t kShortPathLimit = 51;
constexpr std::size_t kShownTail = 47;

// "&" would turn the next character of a path into the entry's mnemonic.
std::wstring EscapeMnemonics(std::wstring_view text) {
  std::wstring escaped;
  for (const wchar_t c : text) {
    if (c == L'&') escaped += L'&';
    escaped += c;
  }
  return escaped;
}

}  // namespace

RecentFiles::RecentFiles() {
  for (std::size_t i = 0; i < kMaxEntries; ++i) free_ids_.push_back(kFirstCommandId + static_cast<int>(i));
}

bool RecentFiles::Add(std::wstring_view path) {
  if (std::ranges::any_of(entries_, [&](const Entry& entry) { return entry.path == path; })) return false;
  if (free_ids_.empty()) {
    // With the pool empty, the oldest entry leaves and its id goes straight to the new entry.
    free_ids_.push_back(entries_.back().command_id);
    entries_.pop_back();
  }
  const int id = free_ids_.back();
  free_ids_.pop_back();
  entries_.insert(entries_.begin(), Entry{id, std::wstring(path)});
  return true;
}

std::optional<std::wstring> RecentFiles::PathOf(int command_id) const {
  const auto found = std::ranges::find(entries_, command_id, &Entry::command_id);
  if (found == entries_.end()) return std::nullopt;
  return found->path;
}

std::wstring RecentFiles::Label(std::size_t index) const {
  const std::wstring& path = entries_.at(index).path;
  // The leading "&" makes the digit the mnemonic, so index 0 gives "&1 "; a 60-character path then
  // shows as "..." plus its last 47 characters.
  std::wstring label = L"&" + std::to_wstring(index + 1) + L" ";
  if (path.size() < kShortPathLimit) return label + EscapeMnemonics(path);
  return label + L"..." + EscapeMnemonics(std::wstring_view(path).substr(path.size() - kShownTail));
}

}  // namespace deskmill
