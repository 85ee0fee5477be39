#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/storage/registry_settings.h"

namespace deskmill {

// The recent document-list files of the File menu: up to four entries, newest first,
// each with a command id of its own that is given back when the entry drops out.
class RecentFiles {
 public:
  // One for each value the settings store keeps them in.
  static constexpr std::size_t kMaxEntries = settings::kRecentFiles.size();
  // The first entry takes the last of these, the next the one before it.
  static constexpr int kFirstCommandId = 32783;

  struct Entry {
    int command_id = 0;
    std::wstring path;
  };

  RecentFiles();

  // Puts `path` on top. A path that is already listed (compared exactly) changes
  // nothing, wherever it stands: false then. With four entries the oldest drops out.
  bool Add(std::wstring_view path);

  const std::vector<Entry>& entries() const { return entries_; }
  // The path of the entry with that command id; none when no entry has it.
  std::optional<std::wstring> PathOf(int command_id) const;
  // The menu text of the entry at `index` (0 the newest): its number from 1 and the
  // path, or "..." and the path's last 47 characters when it has 51 or more.
  std::wstring Label(std::size_t index) const;

 private:
  std::vector<Entry> entries_;
  std::vector<int> free_ids_;
};

}  // namespace deskmill
