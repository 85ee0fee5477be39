#pragma once

// The label sheets a run of the program wrote into the temporary folder, removed as the
// program ends once a viewer has had them. The desktop's viewer opens a sheet some time
// after it is asked to, and what it has opened it keeps after the file is gone; a sheet
// nobody opened stays, since its viewer may still be starting or the user was told where
// it lies to open it by hand.

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/src/unique_fd.h"

namespace deskmill {

class TemporarySheets {
 public:
  TemporarySheets();
  // Removes the sheets that have been opened.
  ~TemporarySheets();
  TemporarySheets(const TemporarySheets&) = delete;
  TemporarySheets& operator=(const TemporarySheets&) = delete;

  // Watches the complete sheet at `path`, which this program wrote, for its first
  // opening from now on. Called on any thread.
  void Keep(const std::filesystem::path& path);

 private:
  struct Sheet {
    std::filesystem::path path;
    int watch = -1;
    // The file this program wrote: whatever lies at its path later is not removed.
    dev_t device = 0;
    ino_t inode = 0;
    bool opened = false;
  };

  // Marks the sheets opened since the last look.
  void ReadOpenings();

  std::mutex mutex_;
  platform::UniqueFd watcher_;
  std::vector<Sheet> sheets_;
};

}  // namespace deskmill
