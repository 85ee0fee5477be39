#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "deskmill/src/core/document_entry.h"
#include "deskmill/src/core/stamp_job.h"

namespace deskmill {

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
};

// The Run page, as the main view needs it.
class RunControlRole {
 public:
  virtual ~RunControlRole() = default;
  virtual bool IsRunning() const = 0;
  virtual void ClearLog() = 0;
};

}  // namespace deskmill
