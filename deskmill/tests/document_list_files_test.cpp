/*
 * Tests DocumentListFiles, which dumps the pages' state as a compact JSON list file and loads it
 * back. It keeps a snapshot of what was last saved, and that snapshot decides whether New, Open
 * and exit must ask first. It restores the pages from a settings file at start-up and writes them
 * back at exit, and it journals renames made during a run so that a killed process comes back with
 * the new names. ScriptedDialogs and RecordingView answer and record what the files object asks of
 * the user and the window. Session wires one run's pages, registry, dialogs and view over a
 * scratch folder that successive runs share.
 */
#include "deskmill/src/core/pages/document_list_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "deskmill/src/core/app/command_line_request.h"
#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pages/run_page_model.h"
#include "deskmill/tests/stand_in_pages.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch.h"

namespace deskmill {
namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
using testing::StandInPages;

// Each dialog pops the next queued answer. An unqueued dialog or question fails the test, so every
// test must queue exactly the dialogs it expects.
struct ScriptedDialogs : DocumentListDialogs {
  std::deque<std::optional<std::wstring>> open_choices;
  std::deque<std::optional<std::wstring>> save_choices;
  std::deque<SaveAnswer> answers;
  std::vector<std::wstring> questions;
  std::vector<std::wstring> errors;
  // Where each file dialog started.
  std::vector<std::wstring> folders;

  std::optional<std::wstring> ChooseListToOpen(const std::wstring& folder) override {
    folders.push_back(folder);
    return Take(open_choices);
  }
  std::optional<std::wstring> ChooseListToSave(const std::wstring& folder) override {
    folders.push_back(folder);
    return Take(save_choices);
  }
  SaveAnswer AskToSave(const std::wstring& question) override {
    questions.push_back(question);
    if (answers.empty()) ADD_FAILURE() << "unexpected question: " << WideToUtf8(question);
    // With nothing queued, the unexpected question has already failed the test, and it answers
    // Cancel, which stops the caller.
    const SaveAnswer answer = answers.empty() ? SaveAnswer::kCancel : answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  void ShowError(const std::wstring& message) override { errors.push_back(message); }

  // A queued empty optional means the user cancelled the dialog. An empty queue is itself a
  // failure and also returns nothing.
  static std::optional<std::wstring> Take(std::deque<std::optional<std::wstring>>& choices) {
    if (choices.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return std::nullopt;
    }
    std::optional<std::wstring> choice = choices.front();
    choices.pop_front();
    return choice;
  }
};

struct RecordingView : DocumentListView {
  // Starts as the title WindowTitle gives for no path, so tests can tell whether any path was ever
  // shown.
  std::wstring title = L"Numbrell";
  std::vector<std::wstring> recent;
  int documents_page_shown = 0;
  int requests_handled = 0;

  // The title is passed through WindowTitle, so tests compare against exactly the text that
  // function builds for the path.
  void UpdateTitle(const std::wstring& path) override { title = WindowTitle(path); }
  void AddRecentFile(const std::wstring& path) override { recent.push_back(path); }
  void ShowDocumentsPage() override { ++documents_page_shown; }
  void HandleCommandLineRequest() override { ++requests_handled; }
};

// One run of the program: its pages, its view and dialogs, over a settings folder that
// outlives it.
struct Session {
  // The registry and settings files sit in the scratch folder, so a later Session over the same
  // scratch sees what an earlier one wrote. files is declared last because it takes the members
  // declared before it.
  explicit Session(const ScratchFolder& scratch)
      : registry(scratch / "1.0.reg"),
        files(pages.States(), {registry, dialogs, view, scratch.path() / "config" / "Numbrell4.settings"}) {}

  StandInPages pages;
  CRWRegistry registry;
  ScriptedDialogs dialogs;
  RecordingView view;
  DocumentListFiles files;
};

// Converts a path to wide text through UTF-8, the form the files object takes.
std::wstring Wide(const std::filesystem::path& path) { return Utf8ToWide(path.string()); }

class DocumentListFilesTest : public ::testing::Test {
 protected:
  // A list with something in every section, text that needs escapes included.
  static void Fill(StandInPages& pages) {
    // Holds CR LF, quotes and non-ASCII text, so a save must escape them and a reopen must restore
    // them exactly.
    pages.bates.number_text = L"ABC\r\n[bates-number,000100] \"caf\u00e9\"";
    pages.bates.alternate = true;
    pages.bates.location = 0;
    pages.documents.rows = {"/cases/Exhibit 1.pdf", "/cases/\u00c9t\u00e9.tif"};
    pages.rename.document_option = 3;
    pages.rename.page_template = "[bates-number]";
    pages.run.log = "Stamped\r\n";
    pages.run.csv = "Bates,Number\n";
  }

  // Fills the session's pages and saves them as a new list of that name.
  bool FillAndSaveAs(Session& session, const std::string& name) const {
    Fill(session.pages);
    // The queued choice answers the Save As dialog; the return value is whether SaveDocumentListAs
    // succeeded.
    session.dialogs.save_choices = {Wide(ListPath(name))};
    return session.files.SaveDocumentListAs();
  }

  std::filesystem::path ListPath(const std::string& name) const { return scratch_ / name; }

  ScratchFolder scratch_;
};

TEST_F(DocumentListFilesTest, SavedListIsCompactSortedAndReopensByteIdentical) {
  Session first(scratch_);
  ASSERT_TRUE(FillAndSaveAs(first, "case.nbl4"));
  const std::string saved = read_file(ListPath("case.nbl4"));
  // Members are sorted by name in every object, with no white space, and non-ASCII text stays as
  // UTF-8 rather than escapes. This saved text also becomes the snapshot that later edits are
  // compared against.
  EXPECT_EQ(saved,
            R"({"Bates":{"Distance":"0.5","DoAlternate":true,"DoNumberDodge":false,"FontName":4,"FontSize":"12",)"
            R"("Location":0,"NumberText":"ABC\r\n[bates-number,000100] \"café\""},)"
            R"("List":["/cases/Exhibit 1.pdf","/cases/Été.tif"],)"
            R"("Rename":{"RenameDoc":3,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":"[bates-number]"},)"
            R"("Run":{"AddBates":true,"CSV":"Bates,Number\n","CreateLabels":false,"Log":"Stamped\r\n",)"
            R"("SheetCombo":0,"StampFirstPages":false,"UndoBates":false}})");
  EXPECT_EQ(first.files.savedSnapshot(), saved);
  EXPECT_EQ(first.view.title, L"Numbrell - case.nbl4");
  EXPECT_EQ(first.view.recent, std::vector<std::wstring>{Wide(ListPath("case.nbl4"))});

  Session second(scratch_);
  // Opened with true, the view is asked once to show the documents page.
  ASSERT_TRUE(second.files.OpenDocumentList(Wide(ListPath("case.nbl4")), true));
  EXPECT_EQ(second.pages.bates.number_text, first.pages.bates.number_text);
  EXPECT_EQ(second.pages.documents.rows, first.pages.documents.rows);
  EXPECT_EQ(second.view.documents_page_shown, 1);
  EXPECT_TRUE(second.files.ConfirmDiscardChanges()) << "an unchanged list asks nothing";
  // Saving the reopened list writes the very bytes it read, because loading and dumping round-trip
  // exactly.
  ASSERT_TRUE(second.files.SaveDocumentList());
  EXPECT_EQ(read_file(ListPath("case.nbl4")), saved);
  EXPECT_TRUE(second.dialogs.errors.empty());
}

TEST_F(DocumentListFilesTest, MembersInAnyOrderWithWhiteSpaceLoadAndTheSnapshotIsCompact) {
  const std::string loose = R"( {
    "Run": {"UndoBates": false, "StampFirstPages": true, "SheetCombo": 2, "Log": "", "CSV": "",
            "CreateLabels": false, "AddBates": false},
    "List": [ "/b.pdf" ,"/a.pdf" ],
    "Rename": {"RenamePageCustom": "", "RenamePage": 1, "RenameDocCustom": "x", "RenameDoc": 7},
    "Bates": {"Location": 2, "NumberText": "N", "FontSize": "9", "FontName": 11, "DoNumberDodge": true,
              "DoAlternate": false, "Distance": "0.25"}
  }
  trailing text after the object is ignored)";
  write_file(ListPath("loose.nbl4"), loose);
  Session session(scratch_);
  // Loading ignores member order, white space and any text after the closing brace. Rows keep
  // their order from the file and are not sorted.
  ASSERT_TRUE(session.files.OpenDocumentList(Wide(ListPath("loose.nbl4")), false));
  EXPECT_EQ(session.pages.documents.rows, (std::vector<std::string>{"/b.pdf", "/a.pdf"}));
  EXPECT_EQ(session.pages.bates.font, 11);
  EXPECT_TRUE(session.pages.run.first_pages);
  // The snapshot is the compact dump of what was loaded, not the file's own text, so opening a
  // loosely written file leaves nothing to ask about.
  EXPECT_EQ(session.files.savedSnapshot(), session.files.DumpDocumentJson());
  EXPECT_NE(session.files.savedSnapshot(), loose);
  EXPECT_TRUE(session.files.ConfirmDiscardChanges());
}

TEST_F(DocumentListFilesTest, AListWithoutListOrWithANullOneOpensEmpty) {
  // A missing List member and a null one both load as no rows, replacing whatever rows the pages
  // held before.
  for (const std::string list_member : {"", R"("List":null,)"}) {
    write_file(ListPath("settings-only.nbl4"),
               "{" + list_member +
                   R"("Bates":{"Distance":"1","DoAlternate":false,"DoNumberDodge":false,"FontName":0,)"
                   R"("FontSize":"10","Location":4,"NumberText":"X"},)"
                   R"("Rename":{"RenameDoc":0,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""},)"
                   R"("Run":{"AddBates":true,"CSV":"","CreateLabels":false,"Log":"","SheetCombo":0,)"
                   R"("StampFirstPages":false,"UndoBates":false}})");
    Session session(scratch_);
    session.pages.documents.rows = {"/old.pdf"};
    ASSERT_TRUE(session.files.OpenDocumentList(Wide(ListPath("settings-only.nbl4")), false)) << list_member;
    EXPECT_TRUE(session.pages.documents.rows.empty()) << list_member;
    EXPECT_EQ(session.pages.bates.distance, "1");
  }
}

TEST_F(DocumentListFilesTest, ABrokenListIsReportedByNameAndTheCurrentListStays) {
  const std::string good_bates =
      R"("Bates":{"Distance":"1","DoAlternate":false,"DoNumberDodge":false,"FontName":0,"FontSize":"10",)"
      R"("Location":4,"NumberText":"NEW"})";
  const std::string good_rest =
      R"("Rename":{"RenameDoc":1,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""},)"
      R"("Run":{"AddBates":false,"CSV":"","CreateLabels":true,"Log":"","SheetCombo":3,"StampFirstPages":false,)"
      R"("UndoBates":false})";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // Each reason names the faulty section and member in the user's terms. For JSON that breaks off,
  // the position is one past the last character: the cut-short text has 21 characters, so it is
  // reported at character 22.
  const std::vector<Case> cases = {
      {"empty", "", "The file is empty."},
      {"not JSON", "Bates=1", "The file is not a document list: its text breaks off or goes wrong at character 1."},
      {"cut short", "{\"Bates\":{\"Distance\":",
       "The file is not a document list: its text breaks off or goes wrong at character 22."},
      {"an array", "[1,2]", "The file is not a document list: it holds no group of settings."},
      {"a string", "\"List\"", "The file is not a document list: it holds no group of settings."},
      {"no Run section", "{" + good_bates + "}", "The file has no \"Run\" section."},
      {"a section that is no group", "{" + good_rest + R"(,"Bates":12})",
       "The \"Bates\" section is a number, not a group of settings."},
      {"Bates member of the wrong type",
       "{" + good_rest + R"(,"Bates":{"Distance":1,"DoAlternate":false,"DoNumberDodge":false,"FontName":0,)"
                          R"("FontSize":"10","Location":4,"NumberText":"NEW"}})",
       "The \"Bates\" section holds a number for \"Distance\", where text belongs."},
      {"a number as text", "{" + good_bates + R"(,"Rename":{"RenameDoc":"1","RenameDocCustom":"","RenamePage":0,)"
                              R"("RenamePageCustom":""},"Run":{"AddBates":false,"CSV":"","CreateLabels":true,"Log":"",)"
                              R"("SheetCombo":3,"StampFirstPages":false,"UndoBates":false}})",
       "The \"Rename\" section holds text for \"RenameDoc\", where a number belongs."},
      {"Run member missing", "{" + good_bates + R"(,"Run":{"AddBates":true}})",
       "The \"Run\" section has no \"Log\" setting."},
      // Every other section loads before the list's bad row does.
      {"a row that is no text", "{" + good_bates + "," + good_rest + R"(,"List":["/new.pdf",7]})",
       "The \"List\" section holds a number in row 2, where a document's path belongs."},
      {"a list that is no array", "{" + good_bates + "," + good_rest + R"(,"List":{"0":"/new.pdf"}})",
       "The \"List\" section is a group of settings, not a list of documents."},
      {"a NUL in a path", "{" + good_bates + "," + good_rest + R"(,"List":["/a.pdf","/b\u0000.pdf"]})",
       "The \"List\" section holds a control character in the path of row 2."},
      {"a template of 200,000 characters",
       "{" + good_rest + R"(,"Bates":{"Distance":"1","DoAlternate":false,"DoNumberDodge":false,"FontName":0,)"
                          R"("FontSize":"10","Location":4,"NumberText":")" + std::string(200000, '7') + R"("}})",
       "The \"Bates\" section holds a template of 200000 characters for \"NumberText\"; a template may have at "
       "most 10000."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(scratch_);
    // Each case starts from a saved current list, so the failed open can be shown to leave the
    // pages, path, title, recent list and page count untouched.
    ASSERT_TRUE(FillAndSaveAs(session, "current.nbl4"));
    const std::string before = session.files.DumpDocumentJson();
    const RecordingView view_before = session.view;

    write_file(ListPath("broken.nbl4"), c.text);
    EXPECT_FALSE(session.files.OpenDocumentList(Wide(ListPath("broken.nbl4")), true));
    ASSERT_EQ(session.dialogs.errors.size(), 1u);
    const std::wstring& message = session.dialogs.errors[0];
    // The message opens with the path and ends with the reason, each on its own CR LF line.
    EXPECT_TRUE(message.starts_with(L"Error while trying to open " + Wide(ListPath("broken.nbl4")) + L"\r\n"))
        << WideToUtf8(message);
    EXPECT_TRUE(message.ends_with(L"\r\n" + Utf8ToWide(c.reason))) << WideToUtf8(message);
    EXPECT_EQ(session.files.DumpDocumentJson(), before);
    EXPECT_EQ(session.files.currentPath(), Wide(ListPath("current.nbl4")));
    EXPECT_EQ(session.view.title, view_before.title);
    EXPECT_EQ(session.view.recent, view_before.recent);
    EXPECT_EQ(session.view.documents_page_shown, view_before.documents_page_shown);
  }
}

TEST_F(DocumentListFilesTest, AListThatCannotBeReadIsReportedNotOpened) {
  // A missing file and a folder both fail while reading, before any parsing, with the same framed
  // message and no change to the session.
  for (const std::filesystem::path& path : {ListPath("missing.nbl4"), scratch_.path()}) {
    Session session(scratch_);
    Fill(session.pages);
    const std::string before = session.files.DumpDocumentJson();
    EXPECT_FALSE(session.files.OpenDocumentList(Wide(path), false));
    ASSERT_EQ(session.dialogs.errors.size(), 1u) << path;
    EXPECT_TRUE(session.dialogs.errors[0].starts_with(L"Error while trying to open " + Wide(path) + L"\r\n"));
    EXPECT_EQ(session.files.DumpDocumentJson(), before);
    EXPECT_TRUE(session.files.currentPath().empty());
    EXPECT_EQ(session.view.title, L"Numbrell");
    EXPECT_TRUE(session.view.recent.empty());
  }
}

TEST_F(DocumentListFilesTest, WithNoRowsNewAndOpenNeverAsk) {
  Session other(scratch_);
  other.dialogs.save_choices = {Wide(ListPath("other.nbl4"))};
  // other.nbl4 holds only the default pages.
  ASSERT_TRUE(other.files.SaveDocumentListAs());

  Session session(scratch_);
  session.pages.bates.number_text = L"changed";
  session.pages.run.log = "a log";
  // There are no rows, so nothing is asked even though settings changed. New clears the rows and
  // the log but keeps the Bates settings.
  EXPECT_TRUE(session.files.NewDocumentListAfterAsking());
  EXPECT_TRUE(session.pages.run.log.empty()) << "a new list clears the log";
  EXPECT_EQ(session.pages.bates.number_text, L"changed") << "and keeps the settings";
  EXPECT_EQ(session.view.documents_page_shown, 1);
  session.pages.bates.number_text = L"changed again";
  session.dialogs.open_choices = {Wide(ListPath("other.nbl4"))};
  // Open from the dialog likewise asks nothing when there are no rows, even though number_text
  // changed again.
  EXPECT_TRUE(session.files.OpenDocumentListFromDialog());
  EXPECT_TRUE(session.dialogs.questions.empty());
  EXPECT_EQ(session.files.currentPath(), Wide(ListPath("other.nbl4")));
}

TEST_F(DocumentListFilesTest, TheQuestionNamesTheCurrentFileAndItsAnswersDecide) {
  struct Case {
    SaveAnswer answer;
    bool goes_on;
    bool saved;
  };
  // Yes saves to the named file and goes on, No goes on without saving, and Cancel stops. Only
  // going on empties the rows.
  for (const Case& c : {Case{SaveAnswer::kYes, true, true}, Case{SaveAnswer::kNo, true, false},
                        Case{SaveAnswer::kCancel, false, false}}) {
    Session session(scratch_);
    ASSERT_TRUE(FillAndSaveAs(session, "named.nbl4"));
    session.pages.documents.rows.push_back("/added.pdf");
    session.dialogs.answers = {c.answer};
    EXPECT_EQ(session.files.NewDocumentListAfterAsking(), c.goes_on);
    // With a current file the question names it. Note the space before the CR LF pairs, which the
    // unnamed form of the question lacks.
    EXPECT_EQ(session.dialogs.questions,
              std::vector<std::wstring>{L"This document list has changed. \r\n\r\nSave it to " +
                                        Wide(ListPath("named.nbl4")) + L"?"});
    EXPECT_EQ(read_file(ListPath("named.nbl4")).find("/added.pdf") != std::string::npos, c.saved);
    EXPECT_EQ(session.pages.documents.rows.empty(), c.goes_on);
  }
}

TEST_F(DocumentListFilesTest, CancellingTheSaveDialogAfterYesLetsTheCallerGoOn) {
  Session session(scratch_);
  Fill(session.pages);
  session.dialogs.answers = {SaveAnswer::kYes};
  session.dialogs.save_choices = {std::nullopt};
  // Yes followed by a cancelled Save As still lets New go on, so the unsaved rows are dropped and
  // no file or title is set.
  EXPECT_TRUE(session.files.NewDocumentListAfterAsking());
  EXPECT_EQ(session.dialogs.questions, std::vector<std::wstring>{L"This document list has changed.\r\n\r\nSave it?"});
  EXPECT_TRUE(session.pages.documents.rows.empty());
  EXPECT_EQ(session.view.title, L"Numbrell");
}

TEST_F(DocumentListFilesTest, AFailedSaveIsReportedAndKeepsTheChangesUnsaved) {
  Session session(scratch_);
  Fill(session.pages);
  const std::filesystem::path nowhere = scratch_ / "no such folder" / "list.nbl4";
  // Yes to the question, then a file that cannot be created.
  session.dialogs.answers = {SaveAnswer::kYes};
  session.dialogs.save_choices = {Wide(nowhere)};
  // A save that fails after Yes stops New. It reports the system's reason along with the path, and
  // keeps the rows, the empty path and the empty snapshot. The missing folder is not created.
  EXPECT_FALSE(session.files.NewDocumentListAfterAsking());
  ASSERT_EQ(session.dialogs.errors.size(), 1u);
  EXPECT_TRUE(session.dialogs.errors[0].starts_with(L"Unexpected error while saving:\r\n"));
  EXPECT_NE(session.dialogs.errors[0].find(Wide(nowhere)), std::wstring::npos);
  EXPECT_NE(session.dialogs.errors[0].find(L"No such file or directory"), std::wstring::npos)
      << "the system's reason: " << WideToUtf8(session.dialogs.errors[0]);
  EXPECT_FALSE(session.pages.documents.rows.empty()) << "the list stays when its save failed";
  EXPECT_TRUE(session.files.currentPath().empty());
  EXPECT_TRUE(session.files.savedSnapshot().empty());
  EXPECT_EQ(session.view.title, L"Numbrell");
  EXPECT_TRUE(session.view.recent.empty());
  EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
}

// What goes wrong in reading or writing a list reaches the pages' handlers as one of the
// program's own failures, with the kind and the words the user is shown.
TEST_F(DocumentListFilesTest, AListFileFailsAsADesktopErrorWithItsText) {
  const std::filesystem::path nowhere = scratch_ / "no such folder" / "list.nbl4";
  write_file(ListPath("a file"), "");
  const std::filesystem::path under_a_file = ListPath("a file") / "list.nbl4";
  struct Case {
    const char* name;
    std::function<void(DocumentListFiles&)> action;
    ErrorKind kind;
    std::string text;
  };
  // Loaders throw DesktopException of kind kFile for a list that cannot be read or understood.
  // Savers throw kind kFailure, whose text holds the path and the system's message with its os
  // error number.
  const std::vector<Case> cases = {
      {"broken JSON", [](DocumentListFiles& files) { files.LoadDocumentText("{\"Bates\":", false); },
       ErrorKind::kFile, "The file is not a document list: its text breaks off or goes wrong at character 10."},
      {"a section that is no group", [](DocumentListFiles& files) { files.LoadDocumentText(R"({"Bates":12})", false); },
       ErrorKind::kFile, "The \"Bates\" section is a number, not a group of settings."},
      {"a missing setting",
       [](DocumentListFiles& files) { files.LoadDocumentText(R"({"Bates":{"Distance":"1"}})", false); },
       ErrorKind::kFile, "The \"Bates\" section has no \"FontSize\" setting."},
      {"a file that is not there",
       [this](DocumentListFiles& files) { files.LoadDocumentJson(Wide(ListPath("missing.nbl4")), false); },
       ErrorKind::kFile, "No such file or directory (os error 2)"},
      {"a folder that is not there", [&](DocumentListFiles& files) { files.SaveDocumentJson(Wide(nowhere)); },
       ErrorKind::kFailure, "Could not write " + nowhere.string() + ": No such file or directory (os error 2)"},
      {"a file where its folder belongs", [&](DocumentListFiles& files) { files.SaveDocumentJson(Wide(under_a_file)); },
       ErrorKind::kFailure, "Could not write " + under_a_file.string() + ": Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session(scratch_);
    Fill(session.pages);
    try {
      c.action(session.files);
      ADD_FAILURE() << "no failure";
    } catch (const DesktopException& failure) {
      EXPECT_EQ(failure.kind(), c.kind);
      EXPECT_EQ(failure.what(), c.text);
    }
  }
}

// The disk fills up part-way through the file: the list on disk stays the old one whole,
// no temporary file is left beside it, and the failure is told.
TEST_F(DocumentListFilesTest, ADiskFullMidWriteLeavesTheOldListWhole) {
  Session session(scratch_);
  ASSERT_TRUE(FillAndSaveAs(session, "full.nbl4"));
  const std::string old_text = read_file(ListPath("full.nbl4"));
  // A 64 KiB log makes the new text far longer than the 4096-byte file size limit set below, so
  // the write fails part-way through.
  session.pages.run.log = std::string(64 * 1024, 'x');

  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = session.files.SaveDocumentList();
  ::setrlimit(RLIMIT_FSIZE, &previous);

  EXPECT_FALSE(saved);
  ASSERT_EQ(session.dialogs.errors.size(), 1u);
  EXPECT_NE(session.dialogs.errors[0].find(L"File too large"), std::wstring::npos) << WideToUtf8(session.dialogs.errors[0]);
  // The old file and the snapshot are unchanged, and afterwards the folder holds only the list
  // itself.
  EXPECT_EQ(read_file(ListPath("full.nbl4")), old_text);
  EXPECT_EQ(session.files.savedSnapshot(), old_text);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, (std::vector<std::string>{"full.nbl4"}));
}

TEST_F(DocumentListFilesTest, AFailedSaveAsKeepsTheCurrentFile) {
  Session session(scratch_);
  Fill(session.pages);
  session.dialogs.save_choices = {Wide(ListPath("first.nbl4")), Wide(scratch_ / "gone" / "second.nbl4")};
  ASSERT_TRUE(session.files.SaveDocumentListAs());
  // The second Save As targets a missing folder and fails, so the path, title and recent list stay
  // those of the first save.
  EXPECT_FALSE(session.files.SaveDocumentListAs());
  EXPECT_EQ(session.files.currentPath(), Wide(ListPath("first.nbl4")));
  EXPECT_EQ(session.view.title, L"Numbrell - first.nbl4");
  EXPECT_EQ(session.view.recent, std::vector<std::wstring>{Wide(ListPath("first.nbl4"))});
}

TEST_F(DocumentListFilesTest, TheRecentEntryOfTheCurrentFileDoesNothing) {
  Session session(scratch_);
  ASSERT_TRUE(FillAndSaveAs(session, "current.nbl4"));
  session.pages.documents.rows.push_back("/unsaved.pdf");
  // Choosing the current file from the recent list, or an empty entry, returns false at once
  // without asking, and the unsaved rows remain.
  EXPECT_FALSE(session.files.OpenRecentFile(Wide(ListPath("current.nbl4"))));
  EXPECT_FALSE(session.files.OpenRecentFile(L""));
  EXPECT_TRUE(session.dialogs.questions.empty());
  EXPECT_EQ(session.pages.documents.rows.back(), "/unsaved.pdf");
}

// A run renames the list's documents and reports each to its row until it ends: New,
// Open and a recent entry reached meanwhile (by a key, past the disabled menu) say why
// they do nothing, and leave the list, the file and the settings as they were.
TEST_F(DocumentListFilesTest, WhileARunWorksNoCommandReplacesTheList) {
  Session other(scratch_);
  ASSERT_TRUE(FillAndSaveAs(other, "other.nbl4"));
  Session session(scratch_);
  // RestoreStartupState runs first here, unlike most tests, so that SaveSettings below is allowed
  // to write.
  session.files.RestoreStartupState();
  ASSERT_TRUE(FillAndSaveAs(session, "running.nbl4"));
  session.pages.documents.rows.push_back("/renamed meanwhile.pdf");
  session.pages.run.running = true;
  // With running set on the pages, MayReplaceList is false. Each replacing command then shows the
  // same error once and asks nothing, giving four errors for four commands.
  EXPECT_FALSE(session.files.MayReplaceList());
  const std::string on_disk = read_file(ListPath("running.nbl4"));

  EXPECT_FALSE(session.files.NewDocumentListAfterAsking());
  EXPECT_FALSE(session.files.OpenDocumentListFromDialog());
  EXPECT_FALSE(session.files.OpenRecentFile(Wide(ListPath("other.nbl4"))));
  EXPECT_FALSE(session.files.OpenDocumentList(Wide(ListPath("other.nbl4")), false));
  EXPECT_TRUE(session.dialogs.questions.empty()) << "not even the question to save comes";
  ASSERT_EQ(session.dialogs.errors.size(), 4u);
  EXPECT_EQ(session.dialogs.errors[0],
            L"A run is working on this document list, so no other list can take its place now. Wait until the run "
            L"ends, or stop it with Cancel on the Run page.");
  EXPECT_EQ(session.pages.documents.rows.back(), "/renamed meanwhile.pdf");
  EXPECT_EQ(session.files.currentPath(), Wide(ListPath("running.nbl4")));
  EXPECT_EQ(read_file(ListPath("running.nbl4")), on_disk);
  // Settings still save during a run, holding the rows as they now stand.
  session.files.SaveSettings();
  EXPECT_NE(read_file(scratch_ / "config" / "Numbrell4.settings").find("/renamed meanwhile.pdf"), std::string::npos);

  // Once the run has ended, the same command goes on as ever.
  session.pages.run.running = false;
  session.dialogs.answers = {SaveAnswer::kNo};
  EXPECT_TRUE(session.files.NewDocumentListAfterAsking());
  EXPECT_TRUE(session.pages.documents.rows.empty());
}

// The dialogs start beside the current list, else in the documents folder, else at
// home; never in the folder the program happened to be started from.
TEST_F(DocumentListFilesTest, FileDialogsStartBesideTheCurrentListElseInTheDocumentsFolder) {
  namespace fs = std::filesystem;
  const fs::path home = scratch_ / "home";
  const fs::path documents = home / "Papers";
  const fs::path lists = scratch_ / "cases" / "Smith";
  fs::create_directories(documents);
  fs::create_directories(lists);
  fs::create_directories(home / ".config");
  // The documents folder is read from user-dirs.dirs under HOME/.config. XDG_CONFIG_HOME is unset
  // so that this path is the one used.
  write_file(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  const test_support::ScopedEnv home_variable("HOME", home.string());
  const test_support::ScopedEnv configuration("XDG_CONFIG_HOME", std::nullopt);
  Session session(scratch_);
  Fill(session.pages);

  session.dialogs.open_choices = {std::nullopt};
  session.dialogs.save_choices = {Wide(lists / "case.nbl4")};
  // No answers the save question that Open asks first, since the filled pages are unsaved.
  session.dialogs.answers = {SaveAnswer::kNo};
  EXPECT_FALSE(session.files.OpenDocumentListFromDialog());
  ASSERT_TRUE(session.files.SaveDocumentListAs());
  session.dialogs.open_choices = {std::nullopt};
  session.dialogs.save_choices = {std::nullopt};
  EXPECT_FALSE(session.files.OpenDocumentListFromDialog());
  EXPECT_TRUE(session.files.SaveDocumentListAs());
  fs::remove_all(lists);
  session.dialogs.save_choices = {std::nullopt};
  EXPECT_TRUE(session.files.SaveDocumentListAs());
  fs::remove_all(documents);
  session.dialogs.save_choices = {std::nullopt};
  EXPECT_TRUE(session.files.SaveDocumentListAs());

  // Trace of the starting folders: the first Open and the first Save As start in Papers, since no
  // list is current. After saving into lists, both start there. Once lists is removed, the dialog
  // falls back to Papers, and once Papers is removed, to home.
  EXPECT_EQ(session.dialogs.folders, (std::vector<std::wstring>{Wide(documents), Wide(documents), Wide(lists),
                                                                Wide(lists), Wide(documents), Wide(home)}));
}

TEST_F(DocumentListFilesTest, TheFirstStartWithoutASettingsFileKeepsTheDefaultsSilently) {
  Session session(scratch_);
  const std::string defaults = session.files.DumpDocumentJson();
  session.files.RestoreStartupState();
  EXPECT_EQ(session.files.DumpDocumentJson(), defaults);
  EXPECT_TRUE(session.dialogs.errors.empty());
  EXPECT_EQ(session.view.title, L"Numbrell");
  EXPECT_EQ(session.view.requests_handled, 0);
  // Start-up stores a default request value in the registry, so a read with a default of 9 returns
  // 0.
  EXPECT_EQ(session.registry.ReadDword(settings::kToDo.name, 9), 0u) << "the start writes the request's default";
}

TEST_F(DocumentListFilesTest, SettingsKeepUnsavedChangesAcrossAnExit) {
  {
    Session session(scratch_);
    session.files.RestoreStartupState();
    ASSERT_TRUE(FillAndSaveAs(session, "work.nbl4"));
    session.pages.documents.rows.push_back("/unsaved.pdf");
    // The exit writes the unsaved row into the settings. The next start restores it with the same
    // current path and snapshot, so the title shows the file and New still asks.
    session.files.SaveSettings();
  }
  Session next(scratch_);
  next.files.RestoreStartupState();
  EXPECT_EQ(next.pages.documents.rows.back(), "/unsaved.pdf");
  EXPECT_EQ(next.files.currentPath(), Wide(ListPath("work.nbl4")));
  EXPECT_EQ(next.files.savedSnapshot(), read_file(ListPath("work.nbl4")));
  EXPECT_EQ(next.view.title, L"Numbrell - work.nbl4");
  next.dialogs.answers = {SaveAnswer::kCancel};
  EXPECT_FALSE(next.files.NewDocumentListAfterAsking());
  EXPECT_EQ(next.dialogs.questions.size(), 1u);
}

TEST_F(DocumentListFilesTest, NoSettingsAreWrittenByAProcessWhoseStartUpNeverRan) {
  Session session(scratch_);
  Fill(session.pages);
  // Without RestoreStartupState, SaveSettings creates neither the settings folder nor the registry
  // file.
  session.files.SaveSettings();
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "config"));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "1.0.reg"));
}

// Settings that could not be read for a reason that is no fault of the file (memory) are
// neither kept aside as damaged nor written over at the exit: the next start reads them.
TEST_F(DocumentListFilesTest, SettingsNotReadForAnUnexpectedFailureStayForTheNextStart) {
  Session filled(scratch_);
  Fill(filled.pages);
  const std::string saved = filled.files.DumpDocumentJson();
  const std::filesystem::path settings = scratch_ / "config" / "Numbrell4.settings";
  std::filesystem::create_directories(settings.parent_path());
  write_file(settings, saved);
  // The next start's pages hold their defaults until the file is read.
  Session session(scratch_);
  // check_failure makes the documents check throw bad_alloc during start-up, and the throw leaves
  // RestoreStartupState. After that, SaveSettings leaves the file as it was and no damaged copy is
  // made.
  session.pages.documents.check_failure = std::make_exception_ptr(std::bad_alloc());
  EXPECT_THROW(session.files.RestoreStartupState(), std::bad_alloc);
  session.files.SaveSettings();
  EXPECT_EQ(read_file(settings), saved);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "config" / "Numbrell4.settings.damaged"));
  EXPECT_TRUE(session.dialogs.errors.empty());
}

TEST_F(DocumentListFilesTest, AWaitingStampRequestSkipsTheSavedListAndIsCarriedOut) {
  {
    Session session(scratch_);
    session.files.RestoreStartupState();
    Fill(session.pages);
    session.files.SaveSettings();
  }
  Session next(scratch_);
  // A waiting stamp request in the registry makes the start skip the saved rows but keep the saved
  // Bates settings, then hand the request to the view once.
  next.registry.WriteString(settings::kNextFile.name, "/cases/one.pdf");
  next.registry.WriteDword(settings::kToDo.name, CommandLineParser::kStamp);
  next.files.RestoreStartupState();
  EXPECT_TRUE(next.pages.documents.rows.empty());
  EXPECT_EQ(next.pages.bates.number_text, L"ABC\r\n[bates-number,000100] \"caf\u00e9\"");
  EXPECT_EQ(next.view.requests_handled, 1);
}

// The main view's part of a request to open a list, as the window carries it out.
struct OpeningView : RecordingView {
  CRWRegistry* registry = nullptr;
  DocumentListFiles* files = nullptr;
  void HandleCommandLineRequest() override {
    RecordingView::HandleCommandLineRequest();
    // Passes the path the pages count as saved to TakeCommandLineRequest, then opens any requested
    // file with the documents page shown.
    if (const auto request = TakeCommandLineRequest(*registry, WideToUtf8(files->PathShownAsSaved())))
      files->OpenDocumentList(Utf8ToWide(request->file), true);
  }
};

struct OpeningSession {
  explicit OpeningSession(const ScratchFolder& scratch)
      : registry(scratch / "1.0.reg"),
        files(pages.States(), {registry, dialogs, view, scratch.path() / "config" / "Numbrell4.settings"}) {
    // The view gets pointers to the registry and files only after both are built, because the view
    // member is constructed before files.
    view.registry = &registry;
    view.files = &files;
  }

  StandInPages pages;
  CRWRegistry registry;
  ScriptedDialogs dialogs;
  OpeningView view;
  DocumentListFiles files;
};

// `numbrell LIST` after the last session left the settings file in each way it can be
// found: the list shows its rows and template as they lie on disk, and nothing is written
// to it, at the start or at the exit, unless the user saves.
TEST_F(DocumentListFilesTest, AListNamedOnTheCommandLineOpensAsItLiesOnDisk) {
  const std::filesystem::path settings = scratch_ / "config" / "Numbrell4.settings";
  const std::filesystem::path list = ListPath("Smith v. Jones.nbl4");
  const std::filesystem::path other = ListPath("other.nbl4");
  const std::vector<std::string> rows = {"/cases/Smith 1.pdf", "/cases/Smith 2.pdf"};
  // The lists as a session saved them; the settings hold the pages at its exit.
  const auto list_text = [](const std::vector<std::string>& listed, const std::wstring& number_text) {
    StandInPages pages;
    pages.documents.rows = listed;
    pages.bates.number_text = number_text;
    CRWRegistry unused_registry(std::filesystem::temp_directory_path() / "unused.reg");
    testing::NoDialogs no_dialogs;
    testing::NoView no_view;
    return DocumentListFiles(pages.States(), {unused_registry, no_dialogs, no_view, {}}).DumpDocumentJson();
  };
  const std::string saved = list_text(rows, L"LST000500");
  struct Case {
    const char* name;
    std::optional<std::string> settings;  // none: no settings file
    std::filesystem::path last_list;
    bool asks;  // whether the user is asked about unsaved pages (and answers No)
  };
  const Case cases[] = {
      {"settings file missing", std::nullopt, list, false},
      {"settings file damaged", std::string(R"({"List":["/cases/Smith 1.pdf"],"Bates":)"), list, false},
      {"settings naming another list", list_text({"/cases/Other.pdf"}, L"OTH0001"), other, false},
      {"settings holding the list as saved", saved, list, false},
      {"settings holding unsaved edits of the list",
       list_text({"/cases/Smith 1.pdf", "/cases/Smith 2.pdf", "/cases/unsaved.pdf"}, L"NEW0001"), list, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case starts from an empty scratch folder, with both list files rewritten and the
    // settings file written or left out as the case says.
    std::filesystem::remove_all(scratch_.path());
    std::filesystem::create_directories(settings.parent_path());
    write_file(list, saved);
    write_file(other, list_text({"/cases/Other.pdf"}, L"OTH0001"));
    if (test.settings) write_file(settings, *test.settings);
    OpeningSession session(scratch_);
    session.registry.WriteString(settings::kLastList.name, test.last_list.string());
    CommandLineParser parsed;
    parsed.Parse(std::vector<std::string>{list.string()});
    // The command line names the list, and storing it leaves a request in the registry that
    // start-up hands to OpeningView.
    ASSERT_EQ(StoreCommandLineRequest(session.registry, parsed), RequestStored::kStored);
    // Only settings whose pages differ from the list on disk bring the question, answered No so
    // the file's contents win.
    if (test.asks) session.dialogs.answers = {SaveAnswer::kNo};
    session.files.RestoreStartupState();

    EXPECT_EQ(session.pages.documents.rows, rows);
    EXPECT_EQ(session.pages.bates.number_text, L"LST000500");
    EXPECT_EQ(session.files.currentPath(), Wide(list));
    EXPECT_EQ(session.view.title, L"Numbrell - Smith v. Jones.nbl4");
    EXPECT_EQ(session.dialogs.questions.size(), test.asks ? 1u : 0u);
    // After opening, the pages match the file, so the exit writes the settings without touching
    // the list file.
    EXPECT_EQ(session.files.PathShownAsSaved(), Wide(list)) << "the pages are the list, with nothing unsaved";
    session.files.SaveSettings();
    EXPECT_EQ(read_file(list), saved);
  }
}

// A run renames rows: each rename kept as the run keeps it, then shown in its row.
void RenameRows(Session& session, const std::vector<std::pair<std::string, std::string>>& renames) {
  for (const auto& [old_path, new_path] : renames) {
    auto& rows = session.pages.documents.rows;
    const auto row = std::find(rows.begin(), rows.end(), old_path);
    ASSERT_NE(row, rows.end()) << old_path;
    // The rename is kept before the row changes, and NoteRowRenamed is called once the row shows
    // the new name.
    session.files.renameKeeper().KeepRenameDone(old_path, new_path);
    *row = new_path;
    session.files.NoteRowRenamed();
  }
}

// Killed during a run, with the settings file as the run found it: the next start lists
// every document by the name it was given, in the order the renames came (a name given
// up by one document taken by the next); the journal's last line, cut off by a full disk,
// is passed over. Once a settings file holds the renames, the journal is never folded in
// again, even when a kill left it behind.
TEST_F(DocumentListFilesTest, AProgramKilledDuringARunComesBackWithEveryNewName) {
  const std::filesystem::path journal = scratch_ / "config" / "Numbrell4.settings.renames";
  {
    Session session(scratch_);
    session.files.RestoreStartupState();
    session.pages.documents.rows = {"/cases/A.pdf", "/cases/B.pdf", "/cases/C.pdf"};
    // nullopt means the journal could begin; a string would give the reason it could not.
    ASSERT_EQ(session.files.BeginKeepingRenames(), std::nullopt);  // as the run starts
    // A becomes D, freeing A for B, which in turn frees B for C. Replaying in the order written
    // turns A, B, C into D, A, B.
    RenameRows(session,
               {{"/cases/A.pdf", "/cases/D.pdf"}, {"/cases/B.pdf", "/cases/A.pdf"}, {"/cases/C.pdf", "/cases/B.pdf"}});
    // Killed: no exit writes the settings.
  }
  // Appends an entry cut off part-way, as a full disk could leave it; the next start passes over
  // it.
  std::ofstream(journal, std::ios::app) << R"(["/cases/D.pdf","/cases/cu)";
  {
    // Killed again during the next run, which goes on with the journal.
    Session next(scratch_);
    next.files.RestoreStartupState();
    EXPECT_EQ(next.pages.documents.rows, (std::vector<std::string>{"/cases/D.pdf", "/cases/A.pdf", "/cases/B.pdf"}));
    // The second run journals B to E on top, so the next start lists D, A, E.
    RenameRows(next, {{"/cases/B.pdf", "/cases/E.pdf"}});
  }
  const std::vector<std::string> renamed = {"/cases/D.pdf", "/cases/A.pdf", "/cases/E.pdf"};
  const std::string left_journal = read_file(journal);
  {
    Session next(scratch_);
    next.files.RestoreStartupState();
    EXPECT_EQ(next.pages.documents.rows, renamed);
    next.files.SaveSettings();
    // Writing the settings takes in the renames and removes the journal.
    EXPECT_FALSE(std::filesystem::exists(journal));
  }
  // Killed between writing the settings and removing the journal.
  write_file(journal, left_journal);
  Session last(scratch_);
  last.files.RestoreStartupState();
  // With the old journal put back, the rows stay D, A, E, because settings that already hold the
  // renames are not replayed over.
  EXPECT_EQ(last.pages.documents.rows, renamed);
}

// A list file whose documents a run renamed since it was saved names files that are no
// longer there: the exit asks about it as New and Open do, and Yes writes the new names
// into it. Any other change stays in the settings without a question, and a list file
// that names the documents as they are is not asked about.
struct Exit {
  const char* name;
  // What happens after the list "case.nbl4" is saved with two documents.
  void (*happens)(Session& session);
  // The answer queued for the exit question, or nothing when no question should come.
  std::optional<SaveAnswer> asked;
  // What ConfirmClose is expected to return.
  bool closes;
  // The List member of case.nbl4 on disk after the exit.
  std::vector<std::string> rows_in_file;
};

// Names the parameter in gtest's failure output.
void PrintTo(const Exit& exit, std::ostream* out) { *out << exit.name; }

const std::vector<std::string> kSavedRows = {"/cases/Exhibit 1.pdf", "/cases/\u00c9t\u00e9.tif"};
const std::vector<std::string> kRenamedRows = {"/cases/ABC0001.pdf", "/cases/\u00c9t\u00e9.tif"};

void RenameFirst(Session& session) { RenameRows(session, {{kSavedRows[0], kRenamedRows[0]}}); }

const Exit kExits[] = {
    {"RenamedThenYes", &RenameFirst, SaveAnswer::kYes, true, kRenamedRows},
    {"RenamedThenNo", &RenameFirst, SaveAnswer::kNo, true, kSavedRows},
    {"RenamedThenCancel", &RenameFirst, SaveAnswer::kCancel, false, kSavedRows},
    {"RenamedAndSaved",
     [](Session& session) {
       RenameFirst(session);
       session.files.SaveDocumentList();
     },
     std::nullopt, true, kRenamedRows},
    {"RenamedAndBack",
     [](Session& session) {
       // Renaming the first row and then back leaves the rows equal to the file, so no question
       // comes.
       RenameRows(session, {{kSavedRows[0], kRenamedRows[0]}, {kRenamedRows[0], kSavedRows[0]}});
     },
     std::nullopt, true, kSavedRows},
    {"ChangedWithoutARename", [](Session& session) { session.pages.documents.rows.push_back("/cases/New.pdf"); },
     std::nullopt, true, kSavedRows},
};

class DocumentListExitTest : public DocumentListFilesTest, public ::testing::WithParamInterface<Exit> {};

TEST_P(DocumentListExitTest, OnlyAListFileARunRenamedRowsOfIsAskedAbout) {
  Session session(scratch_);
  session.files.RestoreStartupState();
  ASSERT_TRUE(FillAndSaveAs(session, "case.nbl4"));
  ASSERT_EQ(session.pages.documents.rows, kSavedRows);
  // Journaling begins after the save, as a run would, so renames made in happens count against the
  // saved file.
  ASSERT_EQ(session.files.BeginKeepingRenames(), std::nullopt);  // as a run starts
  GetParam().happens(session);
  if (GetParam().asked) session.dialogs.answers = {*GetParam().asked};
  EXPECT_EQ(session.files.ConfirmClose(), GetParam().closes);
  EXPECT_EQ(session.dialogs.questions,
            GetParam().asked ? std::vector<std::wstring>{L"This document list has changed. \r\n\r\nSave it to " +
                                                         Wide(ListPath("case.nbl4")) + L"?"}
                             : std::vector<std::wstring>{});
  // The file on disk is parsed and its List compared, which shows whether Yes wrote the renamed
  // rows.
  EXPECT_EQ(nlohmann::json::parse(read_file(ListPath("case.nbl4")))["List"], GetParam().rows_in_file);
}

// Each parameter's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Exits, DocumentListExitTest, ::testing::ValuesIn(kExits),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A list never saved to a file of its own lives in the settings alone, which the exit
// writes: nothing to ask. After a kill, the renames the next start takes from the
// journal make the list file stale as a rename in this session would.
TEST_F(DocumentListFilesTest, AListFileIsAskedAboutAfterTheRenamesOfAKilledRunToo) {
  {
    Session unsaved(scratch_);
    unsaved.files.RestoreStartupState();
    unsaved.pages.documents.rows = kSavedRows;
    ASSERT_EQ(unsaved.files.BeginKeepingRenames(), std::nullopt);
    RenameFirst(unsaved);
    // With no list file of its own, the exit asks nothing even after a rename.
    EXPECT_TRUE(unsaved.files.ConfirmClose());
    EXPECT_TRUE(unsaved.dialogs.questions.empty());
    unsaved.files.NewDocumentList();
    unsaved.files.SaveSettings();
  }
  {
    Session killed(scratch_);
    killed.files.RestoreStartupState();
    // Saved to case.nbl4, then renamed and killed, so the journal holds a rename the file lacks.
    ASSERT_TRUE(FillAndSaveAs(killed, "case.nbl4"));
    ASSERT_EQ(killed.files.BeginKeepingRenames(), std::nullopt);
    RenameFirst(killed);
  }
  Session next(scratch_);
  // kLastList names the list file, so the start pairs the restored pages with it. The journal's
  // renames then differ from the file, so ConfirmClose asks and Yes writes them.
  next.registry.WriteString(settings::kLastList.name, ListPath("case.nbl4").string());
  next.files.RestoreStartupState();
  EXPECT_EQ(next.pages.documents.rows, kRenamedRows);
  next.dialogs.answers = {SaveAnswer::kYes};
  EXPECT_TRUE(next.files.ConfirmClose());
  EXPECT_EQ(next.dialogs.questions.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(read_file(ListPath("case.nbl4")))["List"], kRenamedRows);
}

// The settings cannot be written, or no journal begun beside them: the reason, for the
// question before a run that renames. Nothing half-written is left behind.
struct Unkept {
  const char* name;
  // Makes the settings folder `config` unusable.
  void (*blocks)(const std::filesystem::path& config);
  // Text expected somewhere within the reason BeginKeepingRenames returns.
  const char* reason;
};

void PrintTo(const Unkept& unkept, std::ostream* out) { *out << unkept.name; }

const Unkept kUnkept[] = {
    {"TheSettingsFolderIsAFile",
     [](const std::filesystem::path& config) {
       // The settings folder is replaced by a plain file, so nothing can be created inside it.
       std::filesystem::remove_all(config);
       write_file(config, "");
     },
     "config: Not a directory"},
    {"TheJournalIsAFolder",
     [](const std::filesystem::path& config) {
       // A non-empty folder sits where the journal file belongs.
       std::filesystem::create_directories(config / "Numbrell4.settings.renames");
       write_file(config / "Numbrell4.settings.renames" / "kept", "");
     },
     "Numbrell4.settings.renames: Is a directory"},
};

class DocumentListUnkeptTest : public DocumentListFilesTest, public ::testing::WithParamInterface<Unkept> {};

TEST_P(DocumentListUnkeptTest, TheRunLearnsWhyItsNamesCannotBeKept) {
  Session session(scratch_);
  session.files.RestoreStartupState();
  session.pages.documents.rows = kSavedRows;
  GetParam().blocks(scratch_ / "config");
  const std::optional<std::string> reason = session.files.BeginKeepingRenames();
  ASSERT_TRUE(reason.has_value());
  EXPECT_NE(reason->find(GetParam().reason), std::string::npos) << *reason;
  // After a failed begin, keeping a sent rename throws WhatException.
  EXPECT_THROW(session.files.renameKeeper().KeepRenameSent(kSavedRows[0], kRenamedRows[0]), WhatException);
}

INSTANTIATE_TEST_SUITE_P(Blocked, DocumentListUnkeptTest, ::testing::ValuesIn(kUnkept),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The program's first writes to a damaged settings store copy it aside before any
// window exists; the start-up says where, once the window is there.
TEST_F(DocumentListFilesTest, ADamagedSettingsStoreKeptAsideIsToldAtTheStart) {
  // Registry text cut off in the middle of an object, so reading it fails.
  write_file(scratch_ / "1.0.reg", R"({"recent0":{"string":"/cases/a.nbl4"},"fra)");
  Session session(scratch_);
  // The first read already falls back to the default of 10. The message waits for
  // RestoreStartupState, which reports where the damaged copy went.
  EXPECT_EQ(session.registry.ReadDword("frame_x", 10), 10u);
  session.files.RestoreStartupState();
  ASSERT_EQ(session.dialogs.errors.size(), 1u);
  EXPECT_EQ(session.dialogs.errors[0],
            L"The program's settings (options, recent lists, the window's place) could not be read. The damaged "
            L"file was kept as " + Wide(scratch_ / "1.0.reg.damaged") +
                L"; the program goes on with its default settings.");
  EXPECT_EQ(read_file(scratch_ / "1.0.reg.damaged"), R"({"recent0":{"string":"/cases/a.nbl4"},"fra)");
}

// The unsaved list inside a damaged settings file is not written over at the next exit:
// the file is kept beside it and the user told where.
TEST_F(DocumentListFilesTest, ABrokenSettingsFileIsKeptAsideTheUserToldAndTheRequestStillServed) {
  const std::filesystem::path settings = scratch_ / "config" / "Numbrell4.settings";
  std::filesystem::create_directories(scratch_ / "config");
  // Distance holds a yes/no value where text belongs, so the settings file fails to load.
  const std::string damaged = R"({"Bates":{"Distance":false},"List":["/cases/unsaved.pdf"]})";
  write_file(settings, damaged);
  write_file(ListPath("last.nbl4"), "{}");
  // The second pass finds the first damaged copy already there and keeps the file under the name
  // ending in -2.
  for (const char* kept : {"Numbrell4.settings.damaged", "Numbrell4.settings.damaged-2"}) {
    SCOPED_TRACE(kept);
    Session session(scratch_);
    session.registry.WriteString(settings::kLastList.name, ListPath("last.nbl4").string());
    session.registry.WriteString(settings::kNextFile.name, "/cases/other.nbl4");
    const std::string defaults = session.files.DumpDocumentJson();
    session.files.RestoreStartupState();
    EXPECT_EQ(session.files.DumpDocumentJson(), defaults);
    ASSERT_EQ(session.dialogs.errors.size(), 1u);
    const std::string message = WideToUtf8(session.dialogs.errors[0]);
    EXPECT_NE(message.find("The \"Bates\" section holds a yes/no value for \"Distance\", where text belongs."),
              std::string::npos)
        << message;
    EXPECT_NE(message.find((scratch_ / "config" / kept).string()), std::string::npos) << message;
    EXPECT_EQ(read_file(scratch_ / "config" / kept), damaged);
    // The last list is not paired with default pages it does not match, yet the waiting request is
    // still handed on.
    EXPECT_TRUE(session.files.currentPath().empty()) << "the last list does not name pages it does not match";
    EXPECT_EQ(session.view.title, L"Numbrell");
    EXPECT_EQ(session.view.requests_handled, 1);
    session.files.SaveSettings();
    // The exit replaces the damaged file with the default pages.
    EXPECT_EQ(read_file(settings), defaults) << "the next exit writes a sound file";
    write_file(settings, damaged);
  }
}

// No server at the start: the saved rows stay as they were and go back to the file
// unchanged; nothing is asked or shown here (the servers' own start tells why).
TEST_F(DocumentListFilesTest, RowsThatCannotBeCheckedAtTheStartAreKeptAndSavedBackUnchanged) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "the check cancelled" : "no servers");
    ScratchFolder scratch;
    {
      Session session(scratch);
      session.files.RestoreStartupState();
      Fill(session.pages);
      session.files.SaveSettings();
    }
    const std::filesystem::path settings = scratch / "config" / "Numbrell4.settings";
    const std::string saved = read_file(settings);
    Session next(scratch);
    // Either no server can start or the check is cancelled. Both leave unchecked_because set and
    // the rows as read.
    next.pages.documents.unavailable = cancel ? std::nullopt : std::optional<std::string>("Failed to create process");
    next.pages.documents.cancel_check = cancel;
    next.files.RestoreStartupState();
    EXPECT_EQ(next.pages.documents.rows, (std::vector<std::string>{"/cases/Exhibit 1.pdf", "/cases/\u00c9t\u00e9.tif"}));
    EXPECT_TRUE(next.pages.documents.loaded.unchecked_because.has_value());
    EXPECT_TRUE(next.dialogs.errors.empty());
    next.files.SaveSettings();
    // The exit writes, byte for byte, what the previous exit wrote.
    EXPECT_EQ(read_file(settings), saved);
  }
}

// Opening a list whose check the user cancels keeps the current list and pages.
TEST_F(DocumentListFilesTest, ACancelledCheckOfAnOpenedListKeepsTheCurrentOne) {
  Session other(scratch_);
  ASSERT_TRUE(FillAndSaveAs(other, "other.nbl4"));
  Session session(scratch_);
  session.pages.documents.rows = {"/current.pdf"};
  session.pages.bates.number_text = L"CURRENT";
  const std::string before = session.files.DumpDocumentJson();
  // A cancelled check of the opened list returns false with no error shown and nothing changed.
  session.pages.documents.cancel_check = true;
  EXPECT_FALSE(session.files.OpenDocumentList(Wide(ListPath("other.nbl4")), false));
  EXPECT_EQ(session.files.DumpDocumentJson(), before);
  EXPECT_TRUE(session.dialogs.errors.empty());
  EXPECT_TRUE(session.files.currentPath().empty());
  EXPECT_EQ(session.view.title, L"Numbrell");
}

// Paths within the bounds of a row whose bytes each take two in the file, with the log and
// the CSV text as far as they are kept, make a list larger than 32 MiB: it opens again
// (the settings are read the same way).
TEST_F(DocumentListFilesTest, AListWithinTheReadBoundsIsSavedAndOpensAgain) {
  Session first(scratch_);
  Fill(first.pages);
  first.pages.documents.rows.clear();
  // Each of the 10000 rows holds 1700 quote marks, each escaped to two bytes, so the rows alone
  // pass 34,000,000 bytes. A million backslashes and a million quotes in the log and CSV add to
  // that.
  for (int row = 0; row < 10000; ++row)
    first.pages.documents.rows.push_back("/cases/" + std::to_string(row) + std::string(1700, '"') + ".pdf");
  first.pages.run.log.assign(1'000'000, '\\');
  first.pages.run.csv.assign(1'000'000, '"');
  first.dialogs.save_choices = {Wide(ListPath("large.nbl4"))};
  ASSERT_TRUE(first.files.SaveDocumentListAs());
  // 32u << 20 is 32 MiB, or 33,554,432 bytes.
  ASSERT_GT(std::filesystem::file_size(ListPath("large.nbl4")), 32u << 20);

  Session second(scratch_);
  ASSERT_TRUE(second.files.OpenDocumentList(Wide(ListPath("large.nbl4")), false))
      << WideToUtf8(second.dialogs.errors.at(0));
  EXPECT_EQ(second.pages.documents.rows, first.pages.documents.rows);
  EXPECT_EQ(second.pages.run.csv, first.pages.run.csv);
  EXPECT_EQ(second.files.savedSnapshot(), first.files.savedSnapshot());
}

// No list this program writes holds more of its log or CSV than their tails: a longer
// one (a list written by hand, or by an older version) opens with the same tail that a
// save would keep, characters of the log counted as the page counts them.
TEST_F(DocumentListFilesTest, ALongerLogOrCsvIsCutToTheTailASaveKeepsWhileTheListIsRead) {
  std::string log;
  std::string csv(kCsvHeader);
  // Lines mixing ASCII with characters beyond it grow the log past five million bytes, so its
  // UTF-8 byte count and its wide character count differ.
  for (int line = 0; log.size() < 5'000'000; ++line) {
    log += std::to_string(line) + " r\u00e9sum\u00e9 \u6587\r\n";
    csv += std::to_string(line) + ",\"a\nb\",/x.pdf,,\n";
  }
  Session writer(scratch_);
  // The list starts from a fresh session's JSON, with the log and CSV then overwritten so they
  // pass the length a save would keep.
  nlohmann::json list = writer.files.BuildDocumentJson();
  list["Run"]["Log"] = log;
  list["Run"]["CSV"] = csv;
  write_file(ListPath("long.nbl4"), list.dump());

  Session session(scratch_);
  ASSERT_TRUE(session.files.OpenDocumentList(Wide(ListPath("long.nbl4")), false));
  EXPECT_EQ(session.pages.run.log, WideToUtf8(SavedLogTail(std::wstring_view(Utf8ToWide(log)))));
  EXPECT_LE(Utf8ToWide(session.pages.run.log).size(), kMaxSavedLogCharacters);
  // The tail is cut at a line start: it lies within 40 characters of the limit and begins with a
  // whole line number.
  EXPECT_GT(Utf8ToWide(session.pages.run.log).size(), kMaxSavedLogCharacters - 40) << "only the first line is cut";
  EXPECT_TRUE(session.pages.run.log.starts_with(std::to_string(std::stoi(session.pages.run.log)) + " r"));
  EXPECT_EQ(session.pages.run.csv, SavedCsvTail(csv));
  EXPECT_LE(session.pages.run.csv.size(), kMaxSavedCsvBytes);
  EXPECT_EQ(session.files.savedSnapshot(), session.files.DumpDocumentJson()) << "the list opens unchanged";
}

// Checked by its size alone: the file is sparse and never read.
TEST_F(DocumentListFilesTest, AListFileLargerThanAnyListIsRefusedUnread) {
  write_file(ListPath("huge.nbl4"), "{\"List\":[\"a");
  // 800 << 20 bytes is reported as 800 MB. Resizing leaves the file sparse, so it must be refused
  // by its size without being read.
  std::filesystem::resize_file(ListPath("huge.nbl4"), std::uintmax_t{800} << 20);
  Session session(scratch_);
  Fill(session.pages);
  const std::string before = session.files.DumpDocumentJson();
  EXPECT_FALSE(session.files.OpenDocumentList(Wide(ListPath("huge.nbl4")), false));
  ASSERT_EQ(session.dialogs.errors.size(), 1u);
  EXPECT_TRUE(session.dialogs.errors[0].ends_with(L"\r\nThe file is 800 MB, more than any document list holds."))
      << WideToUtf8(session.dialogs.errors[0]);
  EXPECT_EQ(session.files.DumpDocumentJson(), before);
}

TEST(DocumentListNames, TitleAndExtension) {
  EXPECT_EQ(WindowTitle(L""), L"Numbrell");
  EXPECT_EQ(WindowTitle(L"/home/ann/Smith v. Jones.nbl4"), L"Numbrell - Smith v. Jones.nbl4");
  EXPECT_EQ(WindowTitle(L"relative.nbl4"), L"Numbrell - relative.nbl4");
  // Only the slash separates names, so a backslash stays in the title.
  EXPECT_EQ(WindowTitle(L"/a\\b.nbl4"), L"Numbrell - a\\b.nbl4");

  EXPECT_EQ(WithListExtension(L"/home/ann/case"), L"/home/ann/case.nbl4");
  EXPECT_EQ(WithListExtension(L"/home/ann/case.nbl4"), L"/home/ann/case.nbl4");
  // A name with another extension keeps it. Only a last component with no extension gets one, as
  // the dotted folder case shows.
  EXPECT_EQ(WithListExtension(L"/home/ann/case.list"), L"/home/ann/case.list");
  EXPECT_EQ(WithListExtension(L"/home/ann.d/case"), L"/home/ann.d/case.nbl4");
  EXPECT_EQ(WithListExtension(L"/home/ann/Smith v. Jones"), L"/home/ann/Smith v. Jones.nbl4");
}

// What the save dialog gives back once the user typed over the suggested name, whose
// extension the dialog leaves unselected.
TEST(DocumentListNames, TheFileSaveAsWritesForWhatWasTyped) {
  struct Case {
    const wchar_t* typed;
    std::optional<std::wstring> saved;
  };
  // A doubled extension left by typing over the suggestion collapses to one. A name that is empty,
  // ends in a slash or is only the extension gives nothing to save.
  const Case cases[] = {
      {L"/home/ann/X.nbl4", L"/home/ann/X.nbl4"},
      {L"/home/ann/X", L"/home/ann/X.nbl4"},
      {L"/home/ann/X.nbl4.nbl4", L"/home/ann/X.nbl4"},
      {L"/home/ann/Smith v. Jones.nbl4.nbl4", L"/home/ann/Smith v. Jones.nbl4"},
      {L"/home/ann/Smith v. Jones", L"/home/ann/Smith v. Jones.nbl4"},
      {L"/home/ann/folder/", std::nullopt},
      {L"/home/ann/folder/.nbl4", std::nullopt},
      {L"/home/ann/folder/.nbl4.nbl4", std::nullopt},
      {L"", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(WideToUtf8(test.typed));
    EXPECT_EQ(ListFileToSave(test.typed), test.saved);
  }
}

TEST(DocumentListNames, TheSettingsFileLivesInTheConfigurationFolder) {
  const test_support::ScopedEnv configuration("XDG_CONFIG_HOME", "/home/ann/.cfg");
  // The settings path follows XDG_CONFIG_HOME, under the vendor and program folders.
  EXPECT_EQ(SettingsFilePath(), "/home/ann/.cfg/Tarnwick/Numbrell/Numbrell4.settings");
}

}  // namespace
}  // namespace deskmill
