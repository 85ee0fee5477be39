/*
 * Encodes a file list as text/uri-list for outgoing transfers and decodes incoming lists with
 * ParseUriList. The paths are kept in the base wxFileDataObject's file names, and the entries that
 * were left out are kept in refused_.
 */
#include "deskmill/src/gui/documents/file_list_data.h"

#include <cstring>

#include "deskmill/src/core/documents/file_uri_list.h"
#include "support/src/log.h"

namespace deskmill::gui {

FileListData::FileListData(const std::vector<std::wstring>& paths) {
  for (const std::wstring& path : paths) AddFile(wxString(path));
}

std::vector<std::wstring> FileListData::Paths() const {
  std::vector<std::wstring> paths;
  for (const wxString& name : GetFilenames()) paths.push_back(name.ToStdWstring());
  return paths;
}

// One byte more than the text, for the terminating NUL that GetDataHere copies with it.
size_t FileListData::GetDataSize() const { return FormatUriList(Paths()).size() + 1; }

bool FileListData::GetDataHere(void* buffer) const {
  const std::string text = FormatUriList(Paths());
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

bool FileListData::SetData(size_t size, const void* buffer) {
  FileListPaths list = ParseUriList(std::string_view(static_cast<const char*>(buffer), size));
  if (!list.refused.empty())
    support::log_warn("deskmill::dnd", "{} entries of a file list name no local file by a UTF-8 name",
                      list.refused.size());
  // Earlier names are cleared, so each received list replaces the one before; refused_ is replaced
  // the same way below.
  m_filenames.Clear();
  for (const std::wstring& path : list.paths) AddFile(wxString(path));
  refused_ = std::move(list.refused);
  return true;
}

}  // namespace deskmill::gui
