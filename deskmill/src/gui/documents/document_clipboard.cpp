/*
 * Moves document paths between the Documents page and the clipboard or a drag, working only
 * through the DocumentTransferSite interface. Outgoing paths are wrapped in a FileListData.
 * Incoming ones are read from the standard file list format or, failing that, from the GNOME
 * copied-files format. They then go to BringInDocuments at a position derived from the selection
 * mark. Each clipboard access holds a wxClipboardLocker and gives up quietly when the clipboard
 * cannot be opened.
 */
#include "deskmill/src/gui/documents/document_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dnd.h>

#include "deskmill/src/core/documents/document_transfer.h"
#include "deskmill/src/core/documents/file_uri_list.h"
#include "deskmill/src/gui/documents/file_list_data.h"
#include "deskmill/src/gui/documents/list_drop_target.h"

namespace deskmill::gui {
namespace {

const wxDataFormat& GnomeCopiedFilesFormat() {
  // Constructed once, on the first call, and shared by every later check and read.
  static const wxDataFormat format(kGnomeCopiedFilesFormat);
  return format;
}

// The clipboard's file list: the standard one, else what a GNOME file manager copied.
FileListPaths ClipboardFiles() {
  const wxClipboardLocker open;
  if (!open) return {};
  if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
    FileListData data;
    // A failed read yields an empty list, which Paste then leaves alone.
    return wxTheClipboard->GetData(data) ? data.Received() : FileListPaths{};
  }
  if (wxTheClipboard->IsSupported(GnomeCopiedFilesFormat())) {
    wxCustomDataObject data(GnomeCopiedFilesFormat());
    if (!wxTheClipboard->GetData(data)) return {};
    return ParseGnomeCopiedFiles(std::string_view(static_cast<const char*>(data.GetData()), data.GetSize()));
  }
  return {};
}

}  // namespace

DocumentClipboard::DocumentClipboard(DocumentTransferSite& site) : site_(site) {
  site_.PageWindow().SetDropTarget(new ListDropTarget(site_));
}

bool DocumentClipboard::CanCopy() { return !site_.SelectedPaths().empty(); }

bool DocumentClipboard::CanPaste() const {
  const wxClipboardLocker open;
  if (!open) return false;
  return wxTheClipboard->IsSupported(wxDF_FILENAME) || wxTheClipboard->IsSupported(GnomeCopiedFilesFormat());
}

void DocumentClipboard::Copy() {
  const std::vector<std::wstring> paths = site_.SelectedPaths();
  if (paths.empty()) return;
  const wxClipboardLocker open;
  if (!open) return;
  wxTheClipboard->SetData(new FileListData(paths));
}

void DocumentClipboard::Cut() {
  Copy();
  // Copy runs first, so the paths are read while the rows are still selected.
  site_.RemoveSelectedRows();
}

void DocumentClipboard::Paste() {
  // The clipboard is closed again before the check's dialog runs.
  const FileListPaths files = ClipboardFiles();
  if (!files.paths.empty() || !files.refused.empty())
    site_.BringInDocuments(files, InsertPositionAt(site_.SelectionMark()));
}

void DocumentClipboard::BeginDrag() {
  const std::vector<std::wstring> paths = site_.SelectedPaths();
  if (paths.empty()) return;
  FileListData data(paths);
  wxDropSource source(data, &site_.PageWindow());
  // DoDragDrop returns only when the drag ends; its result is not used, so a drag never removes
  // rows from the list.
  source.DoDragDrop(wxDrag_CopyOnly);
}

}  // namespace deskmill::gui
