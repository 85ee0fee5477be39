#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/document_entry.h"
#include "deskmill/src/core/documents/document_insert.h"
#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/runs/rename_keeper.h"

namespace deskmill {

class LabelThread;

// What the wizard's pages ask of one another. Each page implements its own role and is
// handed the roles of the others, so that a page's rules can be tested with stand-ins
// and no page includes another's window.

// A page's own section of a document-list or settings file.
class PageState {
 public:
  virtual ~PageState() = default;
  // Throws the JSON library's exception for a missing or mistyped member.
  virtual void LoadState(nlohmann::json& section) = 0;
  virtual void SaveState(nlohmann::json& section) = 0;
};

// The Bates Numbers page, as the Run and Rename pages need it.
class BatesSettingsRole {
 public:
  virtual ~BatesSettingsRole() = default;
  // Checks the page's values; on a fault shows its message and returns false.
  virtual bool ValidatePage() = 0;
  // The template as typed, line breaks as CR LF.
  virtual std::wstring NumberText() const = 0;
  // Template, location code, alternate, distance, font and size, dodge.
  virtual void FillStampSettings(StampJob::Settings& settings) const = 0;
};

// The Rename page, as the Run page needs it.
class RenameSettingsRole {
 public:
  virtual ~RenameSettingsRole() = default;
  virtual bool ValidatePage() = 0;
  // Rebuilds the option lists from `bates_template`, then sets both rename templates.
  virtual void FillStampSettings(const std::wstring& bates_template, StampJob::Settings& settings) = 0;
};

// The Documents page, as the Run page and the main view need it.
class DocumentRowsRole {
 public:
  virtual ~DocumentRowsRole() = default;
  virtual std::size_t RowCount() const = 0;
  // The rows as a run takes them, renames reported back to the page.
  virtual std::vector<DocumentEntry> RunEntries() = 0;
  virtual void ClearRows() = 0;
  // Loads a "List" section as LoadState does, `on_cancel` saying what a cancelled check
  // leaves; the rows change only once the load has succeeded.
  virtual void LoadRows(nlohmann::json& section, CanceledListCheck on_cancel) = 0;
};

// The Run page, as the main view needs it.
class RunControlRole {
 public:
  virtual ~RunControlRole() = default;
  virtual bool IsRunning() const = 0;
  virtual void ClearLog() = 0;
  // The main window closes: a run is stopped first; once the page is idle it asks the
  // view to save the settings and the frame to close.
  virtual void Close() = 0;
};

// The files that keep the list, as a run needs them.
class RenameKeepingRole {
 public:
  virtual ~RenameKeepingRole() = default;
  // A run takes the list: the settings are saved with it and the journal of its renames
  // begun over them. The reason when the names the run gives cannot be kept.
  virtual std::optional<std::string> BeginKeepingRenames() = 0;
  // Where the run's thread tells each rename.
  virtual RenameKeeper& renameKeeper() = 0;
};

// The Run page, as the Bates page's Quick Labels needs it.
class LabelSheetRole {
 public:
  virtual ~LabelSheetRole() = default;
  // A label thread not yet started, for the stock (0 for an index outside the stock
  // list) and one label per count; the caller sets its target and starts it. Throws
  // what building the stamp job throws.
  virtual std::unique_ptr<LabelThread> CreateLabelThread(int stock, std::vector<LabelEntry> documents) = 0;
};

}  // namespace deskmill
