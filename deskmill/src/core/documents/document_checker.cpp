/*
 * Turns inputs into counted documents. It expands folders when asked, counts pages over the leased
 * servers, and then drops documents that have no pages.
 */
#include "deskmill/src/core/documents/document_checker.h"

#include "deskmill/src/core/documents/document_search.h"
#include "deskmill/src/core/documents/page_counter.h"
#include "deskmill/src/core/progress/progress_reporter.h"

namespace deskmill {

std::optional<std::vector<CheckedDocument>> CheckDocuments(ProgressReporter& reporter, ServerLeases& leases,
                                                           const std::vector<std::wstring>& inputs,
                                                           bool expand_folders) {
  std::optional<std::vector<std::wstring>> paths = expand_folders ? ExpandFolders(reporter, inputs) : inputs;
  if (!paths) return std::nullopt;
  std::optional<std::vector<CheckedDocument>> counted = CountDocumentPages(reporter, leases, *paths);
  // A cancel during counting discards whatever was counted, even when counting returned a list.
  if (!counted || reporter.IsCanceled()) return std::nullopt;
  // A zero count marks a document without pages, and such a document gets no row.
  std::erase_if(*counted, [](const CheckedDocument& document) { return document.page_count == 0; });
  return counted;
}

}  // namespace deskmill
