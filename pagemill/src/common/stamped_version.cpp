/*
 * Checks, under an exclusive lock, that the path a save is about to write still names the file a
 * stamp read, unchanged.
 */
#include "pagemill/src/common/stamped_version.h"

#include <cerrno>

#include "pagemill/src/common/document_lock.h"
#include "support/src/text_encoding.h"

namespace pagemill::common {

using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::Refusal;

std::optional<HandlerFailure> lock_as_stamped(std::optional<StampSource>& source, const std::filesystem::path& path) {
  if (!source) return std::nullopt;
  // Another server's save or undo of the file ends before this one looks at it.
  if (auto locked = lock_document(source->file, platform::LockKind::kExclusive, path); !locked.ok())
    return HandlerFailure::of_io_error(std::move(locked).error());
  // The version is read by path, not from the locked handle, so a rename or replacement of the
  // name shows as a different version or as ENOENT.
  support::IoResult<platform::FileVersion> now = platform::version_of(path);
  // A missing name gets a message saying the file is gone and nothing was saved.
  if (!now.ok() && now.error().os_errno == ENOENT) {
    now.error().message = support::lossy_utf8(path.native()) +
                          " is gone since it was stamped (another program or server renamed or removed it); nothing "
                          "was saved.";
  }
  if (!now.ok()) return HandlerFailure::of_io_error(now.error());
  if (now.value() == source->version) return std::nullopt;
  return Refusal(Refusal::Kind::OtherIoError,
                 "The document changed since it was stamped (another program or server wrote, replaced or cut it); "
                 "nothing was saved. Stamp it again.");
}

}  // namespace pagemill::common
