#pragma once

#include <optional>
#include <string>

namespace deskmill {

// The undo of a text box that keeps one step, as the desktop's plain edit boxes do: Undo
// brings back the text from before the last edit, and Undo again brings the edit back.
// An edit is the run of changes the user makes until the box loses the focus, a cut or
// paste, or an undo; a text that the program puts into the box is no edit and leaves
// nothing to undo.
class OneStepUndo {
 public:
  // The program showed `text`: what was there before cannot be brought back.
  void Reset(std::wstring text);
  // The user changed the text to `text`.
  void Changed(const std::wstring& text);
  // The running edit ends here; the next change starts another.
  void EndEdit() { editing_ = false; }

  bool CanUndo() const { return before_.has_value(); }
  // The text to show instead of the box's present one; none when there is nothing to
  // undo. The present text becomes the one that the next Undo brings back.
  std::optional<std::wstring> Undo();

 private:
  std::wstring shown_;
  // The text from before the last edit.
  std::optional<std::wstring> before_;
  bool editing_ = false;
};

}  // namespace deskmill
