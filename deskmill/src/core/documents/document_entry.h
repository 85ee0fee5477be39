#pragma once

#include <cstdint>
#include <string>

namespace deskmill {

// What the Documents page is told when a run renames one of its rows.
struct RenamedDocument {
  std::int32_t row = 0;
  std::wstring old_path;
  std::wstring new_path;

  bool operator==(const RenamedDocument&) const = default;
};

// What the Documents page is told when a run stamps one of its rows or takes its
// stamps off: whether the document carries a stamp of the program's now.
struct StampedDocument {
  std::int32_t row = 0;
  std::wstring path;
  bool stamped = false;

  bool operator==(const StampedDocument&) const = default;
};

// The Documents page as a run sees it; called on the run's thread, handled on the
// page's (the message kDocumentRenamedMessage).
class RenameSink {
 public:
  virtual ~RenameSink() = default;
  virtual void PostRenamed(RenamedDocument renamed) = 0;
  virtual void PostStamped(StampedDocument stamped) = 0;
};

// One document of a run, copied from the document list when the run starts.
struct DocumentEntry {
  RenameSink* owner = nullptr;  // none: renames are not reported
  std::int32_t row = 0;
  std::wstring path;
  std::int32_t page_count = 0;
  // The row was found to carry a stamp of the program's already.
  bool stamped = false;

  void Rename(std::wstring new_path);
  // Tells the owner that the document carries a stamp now, or none any more.
  void TellStamped(bool now_stamped);
};

}  // namespace deskmill
