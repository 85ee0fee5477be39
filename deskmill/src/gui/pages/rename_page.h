#pragma once

#include <wx/panel.h>
#include <wx/radiobut.h>

#include <map>

#include "deskmill/src/core/pages/rename_page_model.h"
#include "deskmill/src/gui/common/dialog_resizer.h"
#include "deskmill/src/gui/app/message_service.h"
#include "deskmill/src/gui/pages/morrows_edit_ctrl.h"

namespace deskmill::gui {

// The wizard's third page, "Rename": how a stamp run names the pages and the documents.
// Its rules live in RenamePageModel; this window shows the options and passes on choices.
class CRenamePage : public wxPanel, private PageFeedback {
 public:
  CRenamePage(wxWindow* parent, const BatesSettingsRole& bates, MessageService& messages);

  RenamePageModel& model() { return model_; }
  MorrowsEditCtrl& templateBox(RenameSide side) { return side == RenameSide::kPages ? *page_box_ : *document_box_; }

 private:
  void CreateControls();
  void ShowModel() override;
  void ShowMessage(const PageMessage& message) override;
  void FocusControlLater(int control_id) override;
  void OnBoxChanged(RenameSide side, wxCommandEvent& event);

  MessageService& messages_;
  RenamePageModel model_;
  DialogResizer resizer_;
  MorrowsEditCtrl* page_box_ = nullptr;
  MorrowsEditCtrl* document_box_ = nullptr;
  // Every choice's button by its control id; the custom choices' buttons stay hidden and
  // only hold the radio group's state while a template box is current.
  std::map<int, wxRadioButton*> buttons_;
  // The page writes a box: its change is no user's.
  bool filling_box_ = false;
};

}  // namespace deskmill::gui
