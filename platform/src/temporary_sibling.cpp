/*
 * Writes new content under a temporary name in the target's own folder, then renames it onto the
 * target, so the target is swapped whole. TemporarySibling::beside prefers an unnamed O_TMPFILE
 * file and falls back to a hidden ".NAME.xxxxxx.part" file. The object owns the descriptor and
 * unlinks a held name when destroyed or moved over. put_in_place syncs the data, links an unnamed
 * file to a fresh hidden name, renames that name onto the target and syncs the folder.
 * remove_abandoned_siblings clears names of that same pattern left by killed writers.
 */
#include "platform/src/temporary_sibling.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <string>
#include <utility>

#include "platform/src/abandoned_files.h"
#include "platform/src/fd_io.h"
#include "platform/src/folder_entries.h"
#include "platform/src/file_lock.h"
#include "support/src/random_text.h"

namespace platform {
namespace {

using support::IoError;
using support::IoResult;

constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kSuffix = ".part";

// The process's file-creation mask as the kernel reports it; reading it this way does
// not change it under other threads as umask() would.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // "Umask:" is six characters; the rest, such as "\t0022", is parsed as octal, giving 022.
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  // Used when no such line is found, for example when /proc cannot be read.
  return 022;
}

// ".NAME." with NAME cut at a character's start where the whole would exceed the
// longest file name.
std::string sibling_prefix(const std::filesystem::path& target) {
  std::string name = target.filename().native();
  // With NAME_MAX at 255, that is 255 - 2 dots - 6 random - 5 for ".part" = 242 bytes for NAME, so
  // the whole sibling name never exceeds the limit.
  const std::size_t room = NAME_MAX - 2 - kRandomLength - kSuffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + ".";
}

bool is_sibling_name(std::string_view name, std::string_view prefix) {
  // Exact length and a lowercase-alphanumeric middle are required, so only names that
  // at_fresh_name makes for this target match.
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix) ||
      name.size() != prefix.size() + kRandomLength + kSuffix.size())
    return false;
  for (const char c : name.substr(prefix.size(), kRandomLength))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Gives `make` fresh hidden names beside `target` until one is not taken.
template <class Make>
IoResult<std::filesystem::path> at_fresh_name(const std::filesystem::path& target, const Make& make) {
  const std::filesystem::path folder = folder_of(target);
  const std::string prefix = sibling_prefix(target);
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path name = folder / (prefix + support::random_lowercase_alnum(kRandomLength) + std::string(kSuffix));
    if (make(name)) return name;
    // `make` must leave errno set when it fails; only EEXIST is retried, at most 101 tries in all.
    if (errno != EEXIST || attempt == 100) return IoError::from_errno(errno);
  }
}

// These errors are taken to mean unnamed files cannot be made here, which sends beside to the
// named fallback; any other error fails it.
bool has_no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

IoResult<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return IoError::from_errno(errno);
  return {};
}

}  // namespace

IoResult<TemporarySibling> TemporarySibling::beside(const std::filesystem::path& target) {
  if (target.native().find('\0') != std::string::npos) return IoError::from_errno(EINVAL);
  // Whatever road this one takes, one that a killed writer took may have left a name.
  remove_abandoned_siblings(target);
  UniqueFd unnamed(::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.get() >= 0) {
    // Locked too: it has a name for a moment when put in place.
    TRY(lock_file(unnamed, LOCK_EX));
    return TemporarySibling(std::move(unnamed), {});
  }
  if (!has_no_unnamed_files(errno)) return IoError::from_errno(errno);
  return named_beside(target);
}

IoResult<TemporarySibling> TemporarySibling::named_beside(const std::filesystem::path& target) {
  UniqueFd named;
  std::filesystem::path name = TRY(at_fresh_name(target, [&](const std::filesystem::path& fresh) {
    auto held = create_held_file(fresh);
    if (!held.ok()) {
      errno = held.error().os_errno;
      return false;
    }
    named = std::move(held).value();
    return true;
  }));
  return TemporarySibling(std::move(named), std::move(name));
}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : fd_(std::move(other.fd_)), name_(std::exchange(other.name_, {})) {}

TemporarySibling& TemporarySibling::operator=(TemporarySibling&& other) noexcept {
  // This object's own temporary is removed before it takes over other's.
  remove();
  fd_ = std::move(other.fd_);
  name_ = std::exchange(other.name_, {});
  return *this;
}

TemporarySibling::~TemporarySibling() { remove(); }

void TemporarySibling::remove() {
  if (!name_.empty()) ::unlink(name_.c_str());
  name_.clear();
  fd_.reset();
}

std::filesystem::path TemporarySibling::path() const {
  // An unnamed file is reached through its /proc/self/fd entry; once both are gone the empty name
  // is returned.
  if (!name_.empty() || fd_.get() < 0) return name_;
  return std::filesystem::path("/proc/self/fd") / std::to_string(fd_.get());
}

IoResult<void> TemporarySibling::write(std::string_view bytes) { return write_all(fd_, bytes); }

IoResult<void> TemporarySibling::put_in_place(const std::filesystem::path& target, FinalMode mode, Existing existing) {
  // The data reaches the disk before the rename, so a crash afterwards cannot leave the target
  // with missing content.
  if (::fsync(fd_.get()) != 0) return IoError::from_errno(errno);
  // Gives the permissions an ordinary creation would get, e.g. 0666 & ~022 = 0644; otherwise the
  // 0600 creation mode stays.
  if (mode == FinalMode::kAsNewFile && ::fchmod(fd_.get(), 0666 & ~current_umask()) != 0)
    return IoError::from_errno(errno);
  const bool unnamed = name_.empty();
  if (unnamed) {
    // An unnamed file takes a name of its own first: a link cannot replace a file.
    const std::filesystem::path open_file = path();
    name_ = TRY(at_fresh_name(target, [&](const std::filesystem::path& fresh) {
      // AT_SYMLINK_FOLLOW on the /proc/self/fd path links the open inode itself rather than the
      // link.
      return ::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }));
  }
  if (auto renamed = existing == Existing::kKept ? rename_without_replacing(name_, target) : rename_over(name_, target);
      !renamed.ok()) {
    // The link just made is undone, so the file is unnamed again; a named sibling keeps its name
    // for remove to unlink.
    if (unnamed) ::unlink(std::exchange(name_, {}).c_str());
    return renamed;
  }
  // Clearing the name first keeps remove from unlinking what is now the target.
  name_.clear();
  fd_.reset();
  sync_changed_folder(target);
  return {};
}

IoResult<void> replace_file(const std::filesystem::path& target, std::string_view bytes, FinalMode mode) {
  TemporarySibling file = TRY(TemporarySibling::beside(target));
  TRY(file.write(bytes));
  return file.put_in_place(target, mode);
}

void remove_abandoned_siblings(const std::filesystem::path& target) {
  const std::string prefix = sibling_prefix(target);
  remove_abandoned_files(folder_of(target), [&](std::string_view name) { return is_sibling_name(name, prefix); });
}

}  // namespace platform
