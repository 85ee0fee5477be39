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

// The Documents page as a run sees it; called on the run's thread, handled on the
// page's (the message kDocumentRenamedMessage).
class RenameSink {
 public:
  virtual ~RenameSink() = default;
  virtual void PostRenamed(RenamedDocument renamed) = 0;
};

// One document of a run, copied from the document list when the run starts.
struct DocumentEntry {
  RenameSink* owner = nullptr;  // none: renames are not reported
  std::int32_t row = 0;
  std::wstring path;
  std::int32_t page_count = 0;

  void Rename(std::wstring new_path);
};

}  // namespace deskmill
