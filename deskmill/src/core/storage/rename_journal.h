#pragma once

// Each document a run renames, as one line of a small file beside the settings file, so
// that a program killed during a run comes back with the names on disk while the window
// writes a few bytes per rename rather than the whole list. The next start folds the
// lines into the list it restores from the settings file; once a new settings file holds
// them, the journal goes.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/src/unique_fd.h"

namespace deskmill {

class RenameJournal {
 public:
  // The journal of the settings file at `settings`: "<settings>.renames".
  explicit RenameJournal(std::filesystem::path settings);

  // Appends one rename in one write, which the next start finds even when this process
  // is killed the moment after. WhatException with the reason when it cannot be written.
  void Record(std::string_view old_path, std::string_view new_path);
  // Renames the paths of a "List" section as the journal says, in its order. Nothing
  // when there is no journal, or one begun over another settings file than the one there
  // now: that file was written after it and holds its renames already.
  void FoldInto(nlohmann::json& list) const;
  // The settings file now holds every rename: the journal goes, and the next rename
  // begins one over the new file.
  void Clear();

 private:
  void Open();

  const std::filesystem::path settings_;
  const std::filesystem::path journal_;
  platform::UniqueFd appending_;
};

}  // namespace deskmill
