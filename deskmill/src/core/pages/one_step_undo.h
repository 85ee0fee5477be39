#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace deskmill {

// The undo of a text box that keeps one step, as the desktop's plain edit boxes do: Undo
// brings back the text from before the last edit, and Undo again brings the edit back.
// An edit is the run of changes the user makes in one place, typing or deleting on from
// where the last change ended, up to the start of the next word: a word typed after a
// blank or a line break, a change elsewhere in the text, the box losing the focus, a cut
// or paste and an undo each start another. A text that the program puts into the box is
// no edit and leaves nothing to undo.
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
  // Whether the change from the shown text to `text` goes on with the running edit.
  bool ContinuesEdit(const std::wstring& text) const;

  std::wstring shown_;
  // The text from before the last edit.
  std::optional<std::wstring> before_;
  bool editing_ = false;
  // Where the last change left the caret: the end of what it put in.
  std::size_t caret_ = 0;
};

}  // namespace deskmill
