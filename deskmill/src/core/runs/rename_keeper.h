#pragma once

// Where a run tells each rename the moment it knows of it, on the run's own thread, so
// that a program killed at any moment comes back with the names its documents have on
// disk: the window learns of a rename only in list order and later.

#include <string_view>

namespace deskmill {

class RenameKeeper {
 public:
  virtual ~RenameKeeper() = default;
  // A save that renames `old_path` to `new_path` is about to go out; until its answer is
  // known the document may stand under either name. WhatException with the reason when
  // it cannot be kept.
  virtual void KeepRenameSent(std::string_view old_path, std::string_view new_path) = 0;
  // The server answered that the document is now `new_path`.
  virtual void KeepRenameDone(std::string_view old_path, std::string_view new_path) = 0;
};

}  // namespace deskmill
