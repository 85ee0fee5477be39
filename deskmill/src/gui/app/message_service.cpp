/*
 * Carries out the message services: the default modify warning runs the warning dialog, the dialog
 * service shows toolkit message boxes, and the recorded service writes each message or warning as
 * a line of its record file instead of waiting for a click.
 */
#include "deskmill/src/gui/app/message_service.h"

#include <wx/msgdlg.h>

#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/gui/app/modify_warning.h"

namespace deskmill::gui {

bool MessageService::ConfirmModify(wxWindow* parent, bool& show_again) {
  CModifyWarning warning(parent);
  warning.SetShowAgain(show_again);
  // Cancel or closing the dialog leaves `show_again` as the caller gave it; only Continue reads
  // the check box back.
  if (warning.ShowModal() != wxID_OK) return false;
  show_again = warning.showAgain();
  return true;
}

int DialogMessages::Show(const wxString& text, long style) { return ShowCaptioned(text, "Numbrell", style); }

int DialogMessages::ShowCaptioned(const wxString& text, const wxString& caption, long style) {
  return wxMessageBox(text, caption, style);
}

int RecordedMessages::Show(const wxString& text, long style) {
  AppendRecordLine(record_, "message " + std::string(text.utf8_str()));
  // A style without wxYES_NO, such as wxOK | wxICON_ERROR, is answered wxOK; a question gets wxYES
  // or wxNO by `yes_`.
  if ((style & wxYES_NO) == 0) return wxOK;
  return yes_ ? wxYES : wxNO;
}

bool RecordedMessages::ConfirmModify(wxWindow* /*parent*/, bool& /*show_again*/) {
  AppendRecordLine(record_, "warning");
  return true;
}

}  // namespace deskmill::gui
