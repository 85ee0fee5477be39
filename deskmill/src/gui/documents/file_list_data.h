#pragma once

#include <wx/dataobj.h>

#include <string>
#include <vector>

#include "deskmill/src/core/documents/file_uri_list.h"

namespace deskmill::gui {

// A file list for drags, drops and the clipboard ("text/uri-list"). Incoming lists are
// read by the program's own strict reader: the toolkit's would take a file URI of
// another machine, or one with "..", as a local path.
class FileListData : public wxFileDataObject {
 public:
  FileListData() = default;
  explicit FileListData(const std::vector<std::wstring>& paths);

  std::vector<std::wstring> Paths() const;
  // The paths and the entries of the list last received that were left out.
  FileListPaths Received() const { return {Paths(), refused_}; }

  size_t GetDataSize() const override;
  bool GetDataHere(void* buffer) const override;
  bool SetData(size_t size, const void* buffer) override;
  size_t GetDataSize(const wxDataFormat&) const override { return GetDataSize(); }
  bool GetDataHere(const wxDataFormat&, void* buffer) const override { return GetDataHere(buffer); }
  bool SetData(const wxDataFormat&, size_t size, const void* buffer) override { return SetData(size, buffer); }

 private:
  std::vector<RefusedFileEntry> refused_;
};

}  // namespace deskmill::gui
