#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

#include "deskmill/src/core/pages/bates_page_model.h"
#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/gui/common/dialog_resizer.h"
#include "deskmill/src/gui/app/message_service.h"
#include "deskmill/src/gui/pages/morrows_edit_ctrl.h"

namespace deskmill::gui {

// The wizard's first page, "Bates Numbers": the stamp's template, font, size, place and
// dodge. Its rules live in BatesPageModel; this window moves values between its controls
// and the model.
class CBatesPage : public wxPanel, private PageFeedback {
 public:
  // A label run over `labels` on the stock of index `stock`, under a progress dialog.
  using LabelRun = std::function<void(int stock, std::vector<LabelEntry> labels)>;

  CBatesPage(wxWindow* parent, MessageService& messages, CRWRegistry& registry);

  BatesPageModel& model() { return model_; }
  // Makes the size and distance boxes large enough for their widest numbers, and the
  // lists tall enough for their text, in the font the toolkit now draws them in.
  void FitToFont();
  // The boxes that the Edit menu serves.
  std::vector<wxTextCtrl*> EditBoxes() const { return {template_box_, distance_box_, size_box_}; }
  MorrowsEditCtrl& templateBox() { return *template_box_; }

  // Set by the view once the Documents page exists.
  void SetDocumentRows(const DocumentRowsRole* rows) { rows_ = rows; }
  // Set by the view once the page that runs labels exists.
  void SetLabelRun(LabelRun run) { label_run_ = std::move(run); }
  // A command-line stamp request: the template box shows `number_text`.
  void ShowTemplate(std::wstring number_text);
  // The command-line stamp mode, kept until the program ends: the stamp buttons take the
  // place of Quick Labels and Next.
  void EnterStampMode();
  // Whether the Quick Labels dialog or its run is open (the help shows its topic).
  bool quickLabelsOpen() const { return quick_labels_open_; }

 private:
  void CreateControls();
  void ShowModel() override;
  void ShowMessage(const PageMessage& message) override;
  void FocusControlLater(int control_id) override;
  void EnableAlternate();
  void OnNext(wxCommandEvent& event);
  void OnQuickLabels(wxCommandEvent& event);
  void OnStampAndPrint(wxCommandEvent& event);

  MessageService& messages_;
  CRWRegistry& registry_;
  BatesPageModel model_;
  DialogResizer resizer_;
  MorrowsEditCtrl* template_box_ = nullptr;
  wxChoice* font_list_ = nullptr;
  wxTextCtrl* size_box_ = nullptr;
  wxChoice* location_list_ = nullptr;
  wxCheckBox* alternate_box_ = nullptr;
  wxTextCtrl* distance_box_ = nullptr;
  wxCheckBox* dodge_box_ = nullptr;
  // Controls are being written from the model: their change events are no user's.
  bool showing_ = false;
  bool quick_labels_open_ = false;
  LabelRun label_run_;
  const DocumentRowsRole* rows_ = nullptr;
};

}  // namespace deskmill::gui
