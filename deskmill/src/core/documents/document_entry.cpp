/*
 * Changes a run's copy of a document and posts each change, by row, to the owning page when there
 * is one.
 */
#include "deskmill/src/core/documents/document_entry.h"

#include <utility>

namespace deskmill {

void DocumentEntry::Rename(std::wstring new_path) {
  std::wstring old_path = std::exchange(path, std::move(new_path));
  // The old path is taken out first so the message can carry both the old and the new path.
  if (owner != nullptr) owner->PostRenamed(RenamedDocument{row, std::move(old_path), path});
}

void DocumentEntry::TellStamped(bool now_stamped) {
  stamped = now_stamped;
  if (owner != nullptr) owner->PostStamped(StampedDocument{row, path, stamped});
}

}  // namespace deskmill
