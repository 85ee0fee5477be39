#include "deskmill/src/core/pages/one_step_undo.h"

#include <utility>

namespace deskmill {

void OneStepUndo::Reset(std::wstring text) {
  shown_ = std::move(text);
  before_.reset();
  editing_ = false;
}

void OneStepUndo::Changed(const std::wstring& text) {
  // A notice that changes nothing (a recolouring) is no edit.
  if (text == shown_) return;
  if (!editing_) {
    before_ = shown_;
    editing_ = true;
  }
  shown_ = text;
}

std::optional<std::wstring> OneStepUndo::Undo() {
  if (!before_) return std::nullopt;
  std::wstring restored = std::exchange(*before_, shown_);
  shown_ = restored;
  editing_ = false;
  return restored;
}

}  // namespace deskmill
