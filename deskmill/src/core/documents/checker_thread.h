#pragma once

#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/progress/progress_thread.h"
#include "deskmill/src/core/pool/server_leases.h"

namespace deskmill {

// The check of documents entering the list, as a progress dialog's worker: folders
// searched when asked, pages counted over the servers, failures asked about.
class CCheckerThread : public CProgressThread {
 public:
  CCheckerThread(ServerLeases& leases, std::vector<std::wstring> inputs, bool expand_folders);

  void Run(ProgressSink& sink) override;

  // Once the dialog has closed: the documents with pages, nothing when the user
  // cancelled.
  const std::optional<std::vector<CheckedDocument>>& result() const { return result_; }

 private:
  ServerLeases& leases_;
  const std::vector<std::wstring> inputs_;
  const bool expand_folders_;
  std::optional<std::vector<CheckedDocument>> result_;
};

}  // namespace deskmill
