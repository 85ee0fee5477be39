/*
 * Opens a document to stamp under a lock on the far-byte range and locks replacement files
 * exclusively on the same range, so that two servers do not work on one file at once. Where the
 * platform reports it keeps no locks, both open_locked_document and lock_document log a warning
 * and go on unlocked. Any other lock error is handed back to the caller.
 */
#include "pagemill/src/common/document_lock.h"

#include "pdfkiln/src/io/file_opening.h"
#include "support/src/log.h"
#include "support/src/text_encoding.h"

namespace pagemill::common {
namespace {

void log_unlocked(const std::filesystem::path& path, const support::IoError& refusal) {
  support::log_warn("pagemill::server",
                    "{} is worked on without a lock against other servers ({}): one working on it at the same "
                    "moment is not held off",
                    support::lossy_utf8(path.native()), refusal.message);
}

}  // namespace

// The open callback stores the file in the result before handing its descriptor to open_locked, so
// the file stays open with the returned document. The file is opened read-write, or read-only when
// the opening helper falls back.
support::IoResult<LockedDocument> open_locked_document(const std::filesystem::path& path, platform::LockKind kind) {
  LockedDocument document;
  const auto open = [&]() -> support::IoResult<int> {
    document.file = TRY(pdfkiln::open_file_fallback_read_only(pdfkiln::OpenMode::ReadWrite, path)).file;
    return document.file->descriptor();
  };
  auto locked = platform::open_locked(path, platform::LockRange::kFarByte, kind, open);
  if (locked.ok()) {
    document.lock = std::move(locked).value();
  } else if (platform::keeps_no_locks(locked.error())) {
    log_unlocked(path, locked.error());
  } else {
    return std::move(locked).error();
  }
  return document;
}

support::IoResult<platform::LockHandle> lock_replacement(int fd, const std::filesystem::path& path) {
  // The handle covers the same far-byte range as open_locked_document, so a replacement and an
  // opened original are locked on one range.
  platform::LockHandle handle = TRY(platform::LockHandle::of(fd, platform::LockRange::kFarByte));
  TRY(lock_document(handle, platform::LockKind::kExclusive, path));
  return handle;
}

support::IoResult<void> lock_document(platform::LockHandle& handle, platform::LockKind kind,
                                      const std::filesystem::path& path) {
  auto locked = handle.lock(kind);
  // Success passes through, and so does every error other than no locks kept.
  if (locked.ok() || !platform::keeps_no_locks(locked.error())) return locked;
  log_unlocked(path, locked.error());
  return {};
}

}  // namespace pagemill::common
