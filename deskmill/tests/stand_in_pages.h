#pragma once

// Pages with the sections and members of the real ones, kept as plain values, for tests
// of the document-list and settings files without a display.

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/pages/document_list_files.h"
#include "deskmill/src/core/storage/page_state_binder.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"

namespace deskmill::testing {

// A stand-in that loads and saves its values through one list of them, in Bind.
struct BoundStandIn : PageState {
  virtual void Bind(PageStateBinder& binder) = 0;
  void LoadState(nlohmann::json& section) override {
    PageStateBinder binder(section, StateDirection::kLoad);
    Bind(binder);
  }
  void SaveState(nlohmann::json& section) override {
    PageStateBinder binder(section, StateDirection::kSave);
    Bind(binder);
  }
};

struct StandInBatesPage : BoundStandIn {
  std::string distance = "0.5";
  std::string font_size = "12";
  std::wstring number_text = L"ABC[bates-number,000001]";
  bool dodge = false;
  bool alternate = false;
  int font = 4;
  int location = 5;

  void Bind(PageStateBinder& binder) override {
    binder.Bind("Distance", distance);
    binder.Bind("FontSize", font_size);
    binder.Bind("NumberText", number_text);
    binder.Bind("DoNumberDodge", dodge);
    binder.Bind("DoAlternate", alternate);
    binder.Bind("FontName", font);
    binder.Bind("Location", location);
  }
};

struct StandInRunPage : BoundStandIn, RunControlRole {
  std::string log;
  bool add = true;
  bool undo = false;
  bool labels = false;
  bool first_pages = false;
  int sheet = 0;
  std::string csv;
  bool running = false;

  void Bind(PageStateBinder& binder) override {
    binder.Bind("Log", log);
    binder.Bind("AddBates", add);
    binder.Bind("UndoBates", undo);
    binder.Bind("CreateLabels", labels);
    binder.Bind("StampFirstPages", first_pages);
    binder.Bind("SheetCombo", sheet);
    binder.Bind("CSV", csv);
  }
  bool IsRunning() const override { return running; }
  void ClearLog() override { log.clear(); }
  void Close() override {}
};

struct StandInRenamePage : BoundStandIn {
  int document_option = 0;
  std::string document_template;
  int page_option = 0;
  std::string page_template;

  void Bind(PageStateBinder& binder) override {
    binder.Bind("RenameDoc", document_option);
    binder.Bind("RenameDocCustom", document_template);
    binder.Bind("RenamePage", page_option);
    binder.Bind("RenamePageCustom", page_template);
  }
};

// Takes its rows one by one, as a careless page would, so that a bad element leaves
// the rows before it loaded.
struct StandInDocumentsPage : PageState, DocumentRowsRole {
  std::vector<std::string> rows;

  void LoadState(nlohmann::json& section) override {
    rows.clear();
    if (section.is_null()) return;
    for (const nlohmann::json& row : section.get_ref<const nlohmann::json::array_t&>())
      rows.push_back(row.get<std::string>());
  }
  void SaveState(nlohmann::json& section) override { section = rows; }
  std::size_t RowCount() const override { return rows.size(); }
  std::vector<DocumentEntry> RunEntries() override { return {}; }
  void ClearRows() override { rows.clear(); }
  // As the real page loads: every path counted as one page, or, when `unavailable`, no
  // check at all.
  void LoadRows(nlohmann::json& section, CanceledListCheck on_cancel) override {
    struct OnePageEach : DocumentCheck {
      std::exception_ptr failure;
      std::optional<std::string> unavailable;
      bool cancel = false;
      std::optional<std::vector<CheckedDocument>> Check(const std::vector<std::wstring>& inputs, bool) override {
        if (failure) std::rethrow_exception(failure);
        if (unavailable) throw CheckUnavailable(*unavailable);
        if (cancel) return std::nullopt;
        std::vector<CheckedDocument> documents;
        for (const std::wstring& input : inputs) documents.push_back({input, 1});
        return documents;
      }
    } check;
    check.failure = check_failure;
    check.unavailable = unavailable;
    check.cancel = cancel_check;
    DocumentList list;
    loaded = LoadListState(list, check, section, on_cancel);
    rows.clear();
    for (std::size_t row = 0; row < list.RowCount(); ++row) rows.push_back(WideToUtf8(list.RowPath(row)));
  }

  // What the check throws, before anything else it does.
  std::exception_ptr check_failure;
  std::optional<std::string> unavailable;
  bool cancel_check = false;
  LoadedList loaded;
};

struct StandInPages {
  StandInBatesPage bates;
  StandInDocumentsPage documents;
  StandInRenamePage rename;
  StandInRunPage run;

  WizardPageStates States() {
    return {.states = {&bates, &documents, &rename, &run}, .rows = &documents, .run = &run};
  }
};

// File dialogs that are always cancelled, questions answered Cancel, and a view that shows
// nothing: for reading and writing lists with no one to ask.
struct NoDialogs : DocumentListDialogs {
  std::optional<std::wstring> ChooseListToOpen(const std::wstring&) override { return std::nullopt; }
  std::optional<std::wstring> ChooseListToSave(const std::wstring&) override { return std::nullopt; }
  SaveAnswer AskToSave(const std::wstring&) override { return SaveAnswer::kCancel; }
  void ShowError(const std::wstring&) override {}
};

struct NoView : DocumentListView {
  void UpdateTitle(const std::wstring&) override {}
  void AddRecentFile(const std::wstring&) override {}
  void ShowDocumentsPage() override {}
  void HandleCommandLineRequest() override {}
};

}  // namespace deskmill::testing
