#pragma once

#include "deskmill/src/gui/documents/document_transfer_site.h"

namespace deskmill::gui {

// Copy, Cut and Paste of the Documents page through the clipboard, drags of its selected
// rows, and its drop target. Rows copied or dragged come back to the same list as a
// move; a cut removes them, so that pasting them counts their pages again.
class DocumentClipboard {
 public:
  // Registers the drop target for the page window, which owns it from then on.
  explicit DocumentClipboard(DocumentTransferSite& site);

  bool CanCopy();
  // Whether the clipboard offers a file list.
  bool CanPaste() const;
  void Copy();
  void Cut();
  // Places the clipboard's file list before the selection mark, appended without one.
  void Paste();
  // A drag of the selected rows begun on the list; copying is the only effect offered.
  void BeginDrag();

 private:
  DocumentTransferSite& site_;
};

}  // namespace deskmill::gui
