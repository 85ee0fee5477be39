#pragma once

#include "deskmill/src/core/command_ids.h"
#include "deskmill/src/core/wizard.h"

namespace deskmill {

// A selection of a text box; empty unless from lies within [0, to).
struct TextSelection {
  long from = 0;
  long to = 0;

  bool IsEmpty() const { return !(from >= 0 && from < to); }
};

// What the edit commands look at outside the Documents page: the focused box among the
// Bates page's template, distance and font-size boxes, and the Run page's log.
struct EditState {
  WizardPage page = WizardPage::kBates;
  bool box_focused = false;
  bool box_can_undo = false;
  TextSelection box_selection;
  bool log_exists = false;
  TextSelection log_selection;
};

// Where an edit command acts.
enum class EditTarget { kNone, kFocusedBox, kRunLog };

// Whether Undo, Cut, Copy, Paste or Select All is enabled, and what it acts on, while a
// page other than Documents is current (that page serves its own).
bool IsEditCommandEnabled(Command command, const EditState& state);
EditTarget EditCommandTarget(Command command, const EditState& state);

}  // namespace deskmill
