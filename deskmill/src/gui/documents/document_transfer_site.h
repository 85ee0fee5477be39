#pragma once

#include <wx/listctrl.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/file_uri_list.h"

namespace deskmill::gui {

// The Documents page, as the clipboard and drag and drop need it.
class DocumentTransferSite {
 public:
  virtual ~DocumentTransferSite() = default;
  // The page window, which takes drops over the list and around it.
  virtual wxWindow& PageWindow() = 0;
  virtual wxListCtrl& DocumentListControl() = 0;
  // The paths of the selected rows, in row order.
  virtual std::vector<std::wstring> SelectedPaths() = 0;
  // The row that the last click or insertion anchored the selection at; none without one.
  virtual std::optional<std::size_t> SelectionMark() = 0;
  virtual void RemoveSelectedRows() = 0;
  // Checks the list's paths (folders searched) and places them before row `position`
  // (beyond the last row: appended), selecting the new rows; tells the user which
  // entries were left out.
  virtual void BringInDocuments(const FileListPaths& list, std::size_t position) = 0;
  // Marks the row that a drop would go before; none clears the mark.
  virtual void SetDropHighlight(std::optional<std::size_t> row) = 0;
};

}  // namespace deskmill::gui
