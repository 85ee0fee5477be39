#pragma once

// A file written in the folder of its final name (so that it can take that name in one
// rename, whatever file system the folder lies on) and put there only once complete and
// on the disk: a crash, a power cut or a failed write never leaves half a file under the
// final name, and a file already there stays until the new one replaces it.
//
// The file has no name at all where the file system has unnamed files, so that a
// process killed midway leaves nothing behind; elsewhere it is made exclusively under a
// hidden name, ".NAME.XXXXXX.part", and held under a lock for its life, so that a later
// writer can tell one abandoned by a killed process and remove it. Either way it is
// readable by its owner only until put in place, and removed unless it was.

#include <filesystem>
#include <string_view>

#include "platform/src/unique_fd.h"
#include "support/src/result.h"

namespace platform {

// The mode the file has under its final name: as it is (private to its owner, unless
// the writer gave it another through `fd()`), or that of a file the process creates
// anew (a document the user opens).
enum class FinalMode { kAsItIs, kAsNewFile };

// A file already at the final name: replaced, or kept (the put then fails with EEXIST).
enum class Existing { kReplaced, kKept };

class TemporarySibling {
 public:
  // An empty file beside `target`. EINVAL for a name that holds a NUL character.
  static support::IoResult<TemporarySibling> beside(const std::filesystem::path& target);
  // No file: one that went, or a stand-in where none was written.
  TemporarySibling() = default;
  TemporarySibling(TemporarySibling&& other) noexcept;
  TemporarySibling& operator=(TemporarySibling&& other) noexcept;
  ~TemporarySibling();

  // Open for reading and writing; -1 once put in place.
  int fd() const { return fd_.get(); }
  // Where this process opens the file again: its hidden name, or its descriptor's entry
  // in /proc/self/fd.
  std::filesystem::path path() const;

  // Appends `bytes` at the file's offset.
  support::IoResult<void> write(std::string_view bytes);
  // Syncs the file to the disk (a full disk may show only then), gives it its final
  // mode, puts it at `target` in one rename and syncs the folder, so that the new name
  // outlives a power cut too. The file is closed afterwards, and an error means that
  // `target` was left as it was. A folder that cannot be synced once the file took its
  // name is logged, not an error: the file is in place.
  support::IoResult<void> put_in_place(const std::filesystem::path& target, FinalMode mode,
                                       Existing existing = Existing::kReplaced);

 private:
  TemporarySibling(UniqueFd fd, std::filesystem::path name) : fd_(std::move(fd)), name_(std::move(name)) {}
  static support::IoResult<TemporarySibling> named_beside(const std::filesystem::path& target);
  void remove();

  UniqueFd fd_;
  std::filesystem::path name_;  // empty for an unnamed file
};

// Makes `bytes` the whole content of `target` through a TemporarySibling.
support::IoResult<void> replace_file(const std::filesystem::path& target, std::string_view bytes, FinalMode mode);

// Removes the hidden siblings of `target` that a killed process left behind: those no
// process holds. Failures are logged only.
void remove_abandoned_siblings(const std::filesystem::path& target);

}  // namespace platform
