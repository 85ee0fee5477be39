/*
 * Tests the shell's pure mapping functions without a window. They cover command id round trips,
 * the wizard's page cycle and help pages, and which edit command is enabled and what it acts on.
 * Each test fills an EditState by value, using designated initializers, and leaves every unnamed
 * field at its default. It then changes one field at a time and queries again.
 */
#include <gtest/gtest.h>

#include <set>

#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/pages/edit_commands.h"
#include "deskmill/src/core/pages/wizard.h"

namespace deskmill {
namespace {

TEST(CommandIds, EveryCommandHasOneToolkitIdBelowTheLimitAndMapsBack) {
  std::set<int> ids;
  // The loop climbs from kFirstCommandId until CommandOfId returns nullopt, so it visits one
  // unbroken run of ids.
  for (int i = 0; CommandOfId(kFirstCommandId + i); ++i) {
    const Command command = *CommandOfId(kFirstCommandId + i);
    const int id = CommandId(command);
    EXPECT_LT(id, 0x7FFF);
    // insert returns false as its second member on a duplicate, which catches two commands sharing
    // one toolkit id.
    EXPECT_TRUE(ids.insert(id).second);
    EXPECT_EQ(CommandOfDesignedNumber(DesignedCommandNumber(command)), command);
  }
  // The count equals kHelp + 1 only if the commands form a dense enum from 0 through kHelp.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(Command::kHelp) + 1);
  EXPECT_EQ(DesignedCommandNumber(Command::kNextPage), 32778);
  EXPECT_EQ(CommandOfDesignedNumber(32786), Command::kRecentFile4);
  // A designed number that maps to no command gives nullopt rather than a guess.
  EXPECT_EQ(CommandOfDesignedNumber(1079), std::nullopt);
  EXPECT_EQ(CommandOfId(kFirstCommandId - 1), std::nullopt);
}

TEST(Wizard, PagesWrapAroundAndOnlyOneToFourArePages) {
  // Next from the last page, Run, wraps to Bates; previous from Bates wraps back to Run.
  EXPECT_EQ(NextPage(WizardPage::kRun), WizardPage::kBates);
  EXPECT_EQ(NextPage(WizardPage::kBates), WizardPage::kDocuments);
  EXPECT_EQ(PreviousPage(WizardPage::kBates), WizardPage::kRun);
  EXPECT_EQ(PreviousPage(WizardPage::kRename), WizardPage::kDocuments);
  // Only the numbers 1 to 4 name pages; 0, 5 and negative numbers give nullopt.
  EXPECT_EQ(WizardPageOfNumber(0), std::nullopt);
  EXPECT_EQ(WizardPageOfNumber(5), std::nullopt);
  EXPECT_EQ(WizardPageOfNumber(-1), std::nullopt);
  EXPECT_EQ(WizardPageOfNumber(3), WizardPage::kRename);
  // The Bates page has two help pages, chosen by the flag.
  EXPECT_EQ(HelpPage(WizardPage::kBates, true), "quicklabels.html");
  EXPECT_EQ(HelpPage(WizardPage::kBates, false), "bates.html");
  EXPECT_EQ(HelpPage(WizardPage::kDocuments, true), "list.html");
}

TEST(EditCommands, BoxesAndTheRunLog) {
  // The selection {2, 5} is not empty, so Cut and Copy are enabled. Undo is off because
  // box_can_undo is false. Help is no edit command at all.
  EditState box{.page = WizardPage::kBates, .box_focused = true, .box_can_undo = false, .box_selection = {2, 5}};
  EXPECT_TRUE(IsEditCommandEnabled(Command::kCut, box));
  EXPECT_TRUE(IsEditCommandEnabled(Command::kCopy, box));
  EXPECT_TRUE(IsEditCommandEnabled(Command::kPaste, box));
  EXPECT_FALSE(IsEditCommandEnabled(Command::kUndo, box));
  EXPECT_FALSE(IsEditCommandEnabled(Command::kHelp, box));

  EditState caret = box;
  // Equal start and end is a bare caret, leaving nothing to cut.
  caret.box_selection = {3, 3};
  EXPECT_FALSE(IsEditCommandEnabled(Command::kCut, caret));
  // A negative start counts as no selection, yet Select All needs only a focused box.
  caret.box_selection = {-1, 4};
  EXPECT_FALSE(IsEditCommandEnabled(Command::kCopy, caret));
  EXPECT_TRUE(IsEditCommandEnabled(Command::kSelectAll, caret));

  // Every field but page is left at its default, so no box has the focus.
  const EditState nothing_focused{.page = WizardPage::kRename};
  for (const Command c : {Command::kUndo, Command::kCut, Command::kCopy, Command::kPaste, Command::kSelectAll})
    EXPECT_FALSE(IsEditCommandEnabled(c, nothing_focused));

  // On the Run page Copy and Select All serve the log, whatever box has the focus.
  EditState run{.page = WizardPage::kRun, .box_focused = true, .box_selection = {0, 4}, .log_exists = true};
  // On the Run page, Copy ignores the box's selection {0, 4} and waits for a selection in the log.
  EXPECT_FALSE(IsEditCommandEnabled(Command::kCopy, run));
  EXPECT_EQ(EditCommandTarget(Command::kSelectAll, run), EditTarget::kRunLog);
  EXPECT_TRUE(IsEditCommandEnabled(Command::kSelectAll, run));
  run.log_selection = {0, 10};
  EXPECT_TRUE(IsEditCommandEnabled(Command::kCopy, run));
  // Paste still goes to the focused box, since the log only takes Copy and Select All.
  EXPECT_EQ(EditCommandTarget(Command::kPaste, run), EditTarget::kFocusedBox);
}

TEST(EditCommands, OnTheDocumentsPageCutCopyAndPasteMoveDocuments) {
  EditState documents{.page = WizardPage::kDocuments, .box_focused = true, .box_selection = {0, 4}};
  for (const Command c : {Command::kCut, Command::kCopy, Command::kPaste}) {
    EXPECT_EQ(EditCommandTarget(c, documents), EditTarget::kDocumentList);
    // The box selection {0, 4} is ignored: the list needs selected rows, and Paste needs files on
    // the clipboard.
    EXPECT_FALSE(IsEditCommandEnabled(c, documents)) << "no rows selected, no file list offered";
  }
  documents.rows_selected = true;
  EXPECT_TRUE(IsEditCommandEnabled(Command::kCut, documents));
  EXPECT_TRUE(IsEditCommandEnabled(Command::kCopy, documents));
  // Selected rows enable Cut and Copy but not Paste.
  EXPECT_FALSE(IsEditCommandEnabled(Command::kPaste, documents));
  documents.clipboard_has_files = true;
  EXPECT_TRUE(IsEditCommandEnabled(Command::kPaste, documents));
}

// Select All on the Documents page selects every row, which Ctrl+A also does there: the
// menu item is enabled whenever the list has rows, whatever is selected or focused.
TEST(EditCommands, OnTheDocumentsPageSelectAllServesTheRowsAndUndoNothing) {
  EditState documents{.page = WizardPage::kDocuments};
  EXPECT_EQ(EditCommandTarget(Command::kSelectAll, documents), EditTarget::kDocumentList);
  // With no rows, Select All is off even though it targets the list.
  EXPECT_FALSE(IsEditCommandEnabled(Command::kSelectAll, documents)) << "an empty list";
  documents.rows_exist = true;
  EXPECT_TRUE(IsEditCommandEnabled(Command::kSelectAll, documents));
  documents.rows_selected = true;
  EXPECT_TRUE(IsEditCommandEnabled(Command::kSelectAll, documents));
  // Undo has no target on the Documents page, so it stays disabled.
  EXPECT_EQ(EditCommandTarget(Command::kUndo, documents), EditTarget::kNone);
  EXPECT_FALSE(IsEditCommandEnabled(Command::kUndo, documents));
}

}  // namespace
}  // namespace deskmill
