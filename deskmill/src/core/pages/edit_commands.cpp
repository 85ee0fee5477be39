/*
 * Decides which control an Edit menu command acts on and whether it is enabled, from a snapshot of
 * the window's state. EditCommandTarget picks the document list on the Documents page (Undo
 * excepted), the run log for Copy and Select All on the Run page, or else the focused box.
 * IsEditCommandEnabled then checks that target's own state.
 */
#include "deskmill/src/core/pages/edit_commands.h"

namespace deskmill {
namespace {

bool ActsOnRunLog(Command command, const EditState& state) {
  return state.page == WizardPage::kRun && (command == Command::kCopy || command == Command::kSelectAll);
}

bool ActsOnDocumentList(Command command, const EditState& state) {
  // Undo is left out so that on the Documents page it reaches the focused box instead.
  return state.page == WizardPage::kDocuments && command != Command::kUndo;
}

}  // namespace

EditTarget EditCommandTarget(Command command, const EditState& state) {
  switch (command) {
    case Command::kUndo:
    case Command::kCut:
    case Command::kCopy:
    case Command::kPaste:
    case Command::kSelectAll:
      if (ActsOnDocumentList(command, state)) return EditTarget::kDocumentList;
      // Copy or Select All with no log gives no target rather than the box. Cut, Paste and Undo on
      // the Run page fall through to the focused box.
      if (ActsOnRunLog(command, state)) return state.log_exists ? EditTarget::kRunLog : EditTarget::kNone;
      return state.box_focused ? EditTarget::kFocusedBox : EditTarget::kNone;
    default:
      return EditTarget::kNone;
  }
}

bool IsEditCommandEnabled(Command command, const EditState& state) {
  const EditTarget target = EditCommandTarget(command, state);
  if (target == EditTarget::kNone) return false;
  if (target == EditTarget::kDocumentList) {
    switch (command) {
      case Command::kPaste: return state.clipboard_has_files;
      case Command::kSelectAll: return state.rows_exist;
      // Only Cut and Copy reach this case, since Undo never targets the list.
      default: return state.rows_selected;
    }
  }
  switch (command) {
    case Command::kUndo: return state.box_can_undo;
    case Command::kCut: return !state.box_selection.IsEmpty();
    case Command::kCopy:
      return target == EditTarget::kRunLog ? !state.log_selection.IsEmpty() : !state.box_selection.IsEmpty();
    case Command::kPaste:
    case Command::kSelectAll: return true;
    default: return false;
  }
}

}  // namespace deskmill
