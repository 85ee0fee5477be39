#include "deskmill/src/core/pages/one_step_undo.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace deskmill {
namespace {

// One change as the texts before and after it show it: at `at`, `removed` characters
// gave way to `inserted` ones. Where a character repeats, the change is taken as far
// to the end as it can lie.
struct TextChange {
  std::size_t at;
  std::size_t removed;
  std::size_t inserted;
};

TextChange ChangeBetween(const std::wstring& before, const std::wstring& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  return {prefix, before.size() - prefix - suffix, after.size() - prefix - suffix};
}

}  // namespace

void OneStepUndo::Reset(std::wstring text) {
  shown_ = std::move(text);
  before_.reset();
  editing_ = false;
}

bool OneStepUndo::ContinuesEdit(const std::wstring& text) const {
  if (!editing_) return false;
  const TextChange change = ChangeBetween(shown_, text);
  // Typing or deleting forwards from the caret, or deleting back up to it.
  if (change.at != caret_ && change.at + change.removed != caret_) return false;
  // A word typed after a blank or a line break is a step of its own.
  const bool starts_word = change.inserted > 0 && !std::iswspace(text[change.at]) && change.at > 0 &&
                           std::iswspace(shown_[change.at - 1]);
  return !starts_word;
}

void OneStepUndo::Changed(const std::wstring& text) {
  // A notice that changes nothing (a recolouring) is no edit.
  if (text == shown_) return;
  if (!ContinuesEdit(text)) {
    before_ = shown_;
    editing_ = true;
  }
  const TextChange change = ChangeBetween(shown_, text);
  caret_ = change.at + change.inserted;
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
