/*
 * Decides, from a snapshot of the window's state, what Undo, Cut, Copy, Paste and Select All act
 * on and whether each is enabled. EditCommandTarget picks the target: the document list for Cut,
 * Copy and Paste on the Documents page, the run log for Copy and Select All on the Run page, and
 * otherwise the focused box. IsEditCommandEnabled then applies that target's own condition.
 */
#include "deskmill/src/core/edit_commands.h"

namespace deskmill {
namespace {

bool ActsOnRunLog(Command command, const EditState& state) {
  return state.page == WizardPage::kRun && (command == Command::kCopy || command == Command::kSelectAll);
}

bool MovesDocuments(Command command, const EditState& state) {
  return state.page == WizardPage::kDocuments &&
         (command == Command::kCut || command == Command::kCopy || command == Command::kPaste);
}

}  // namespace

EditTarget EditCommandTarget(Command command, const EditState& state) {
  switch (command) {
    case Command::kUndo:
    case Command::kCut:
    case Command::kCopy:
    case Command::kPaste:
    case Command::kSelectAll:
      if (MovesDocuments(command, state)) return EditTarget::kDocumentList;
      // Copy and Select All on the Run page go to the log even when there is none, and are then
      // disabled rather than passed to a box.
      if (ActsOnRunLog(command, state)) return state.log_exists ? EditTarget::kRunLog : EditTarget::kNone;
      return state.box_focused ? EditTarget::kFocusedBox : EditTarget::kNone;
    default:
      return EditTarget::kNone;
  }
}

bool IsEditCommandEnabled(Command command, const EditState& state) {
  const EditTarget target = EditCommandTarget(command, state);
  if (target == EditTarget::kNone) return false;
  // In the document list, Paste needs files on the clipboard, and Cut or Copy needs selected rows.
  if (target == EditTarget::kDocumentList)
    return command == Command::kPaste ? state.clipboard_has_files : state.rows_selected;
  switch (command) {
    case Command::kUndo: return state.box_can_undo;
    case Command::kCut: return !state.box_selection.IsEmpty();
    case Command::kCopy:
      return target == EditTarget::kRunLog ? !state.log_selection.IsEmpty() : !state.box_selection.IsEmpty();
    case Command::kPaste:
    // Once there is a target, Paste into a box and Select All are always enabled.
    case Command::kSelectAll: return true;
    default: return false;
  }
}

}  // namespace deskmill
