#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <filesystem>

// Message boxes go through one service that the program is given, so that a test can
// answer them instead of a dialog that would wait for a click.
namespace deskmill::gui {

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows `text` under the application's title; answers wxOK, wxYES, wxNO or wxCANCEL.
  virtual int Show(const wxString& text, long style) = 0;
  // The same under a caption of its own.
  virtual int ShowCaptioned(const wxString& text, const wxString& caption, long style) {
    (void)caption;
    return Show(text, style);
  }
  // The warning before a run changes the documents; true for "Continue". `show_again`
  // is its check box, in and out. Shows the warning dialog unless a service answers.
  virtual bool ConfirmModify(wxWindow* parent, bool& show_again);
};

class DialogMessages : public MessageService {
 public:
  int Show(const wxString& text, long style) override;
  int ShowCaptioned(const wxString& text, const wxString& caption, long style) override;
};

// Records "message " and the text as a line of a file and answers OK, or `yes` (Yes or
// No) to a question.
class RecordedMessages : public MessageService {
 public:
  explicit RecordedMessages(std::filesystem::path record, bool yes = true) : record_(std::move(record)), yes_(yes) {}
  int Show(const wxString& text, long style) override;
  // Records "warning" and continues, leaving the check box as it was.
  bool ConfirmModify(wxWindow* parent, bool& show_again) override;

 private:
  const std::filesystem::path record_;
  const bool yes_;
};

}  // namespace deskmill::gui
