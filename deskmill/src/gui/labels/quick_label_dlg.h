#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>

#include "deskmill/src/core/labels/quick_labels_model.h"
#include "deskmill/src/gui/app/message_service.h"
#include "deskmill/src/gui/common/undoable_text_ctrl.h"

namespace deskmill::gui {

// "Quick Labels": how many labels of the Bates template to print, on which stock.
class CQuickLabelDlg : public wxDialog {
 public:
  static constexpr int kPaperList = 1075;
  static constexpr int kCountBox = 1076;

  CQuickLabelDlg(wxWindow* parent, MessageService& messages, CRWRegistry& registry);

  const QuickLabelsModel& model() const { return model_; }

 private:
  void OnCreate(wxCommandEvent& event);

  MessageService& messages_;
  QuickLabelsModel model_;
  UndoableTextCtrl* count_box_;
  wxChoice* paper_list_;
};

}  // namespace deskmill::gui
