#pragma once

// Each document a run renames, as one line of a small file beside the settings file, so
// that a program killed during a run comes back with the names on disk while the run
// writes a few bytes per rename rather than the whole list. A save that renames is
// written down before it goes out and again once it is answered: killed in between, the
// next start takes the new name when the old file is gone and the new one is there. The
// next start folds the lines into the list it restores from the settings file; once a
// new settings file holds them, the journal goes.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "deskmill/src/core/runs/rename_keeper.h"
#include "platform/src/unique_fd.h"

namespace deskmill {

// A run writes from its own thread while the window begins, folds and clears.
class RenameJournal final : public RenameKeeper {
 public:
  // The journal of the settings file at `settings`: "<settings>.renames".
  explicit RenameJournal(std::filesystem::path settings);

  // Opens the journal over the settings file as it is now (going on with one begun over
  // it), so that a run learns before its first rename whether its names can be kept.
  // WhatException with the reason when the journal cannot be written.
  void Begin();
  // RenameKeeper: each record is one write that starts a line of its own, which the next
  // start finds even when this process is killed the moment after, and which a line cut
  // off before it (a full disk) never swallows. WhatException with the reason when it
  // cannot be written.
  void KeepRenameSent(std::string_view old_path, std::string_view new_path) override;
  void KeepRenameDone(std::string_view old_path, std::string_view new_path) override;
  // Renames the paths of a "List" section as the journal says, in its order: as every
  // answered rename says, and as a rename sent but not answered says when its old file
  // is gone and its new one is there. Nothing when there is no journal, or one begun
  // over another settings file than the one there now: that file was written after it
  // and holds its renames already.
  void FoldInto(nlohmann::json& list) const;
  // The settings file now holds every rename: the journal goes, and the next rename
  // begins one over the new file.
  void Clear();

 private:
  void OpenLocked();
  void Append(const nlohmann::json& record);

  const std::filesystem::path settings_;
  const std::filesystem::path journal_;
  mutable std::mutex mutex_;
  platform::UniqueFd appending_;
};

}  // namespace deskmill
