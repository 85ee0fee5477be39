#pragma once

#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/pages/wizard.h"

namespace deskmill {

// A selection of a text box; empty unless from lies within [0, to).
struct TextSelection {
  long from = 0;
  long to = 0;

  bool IsEmpty() const { return !(from >= 0 && from < to); }
};

// What the edit commands look at: the focused box among the Bates page's template,
// distance and font-size boxes, the Run page's log, and the Documents page's rows and
// the clipboard's file list.
struct EditState {
  WizardPage page = WizardPage::kBates;
  bool box_focused = false;
  bool box_can_undo = false;
  TextSelection box_selection;
  bool log_exists = false;
  TextSelection log_selection;
  bool rows_exist = false;
  bool rows_selected = false;
  bool clipboard_has_files = false;
};

// Where an edit command acts.
enum class EditTarget { kNone, kFocusedBox, kRunLog, kDocumentList };

// Whether Undo, Cut, Copy, Paste or Select All is enabled, and what it acts on. On the
// Documents page Cut, Copy and Paste move documents and Select All selects every row;
// Undo has nothing to act on there.
bool IsEditCommandEnabled(Command command, const EditState& state);
EditTarget EditCommandTarget(Command command, const EditState& state);

}  // namespace deskmill
