/*
 * Provides two message services. DialogMessages shows real message boxes under a "Numbrell"
 * caption. RecordedMessages writes each text as a "message" line to its record instead and answers
 * without a user.
 */
#include "deskmill/src/gui/message_service.h"

#include <wx/msgdlg.h>

#include "deskmill/src/core/shell_launcher.h"

namespace deskmill::gui {

int DialogMessages::Show(const wxString& text, long style) { return ShowCaptioned(text, "Numbrell", style); }

int DialogMessages::ShowCaptioned(const wxString& text, const wxString& caption, long style) {
  return wxMessageBox(text, caption, style);
}

int RecordedMessages::Show(const wxString& text, long style) {
  AppendRecordLine(record_, "message " + std::string(text.utf8_str()));
  // A yes/no question counts as answered yes and anything else as OK, so a recorded run goes on.
  return (style & wxYES_NO) != 0 ? wxYES : wxOK;
}

}  // namespace deskmill::gui
