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
  const std::optional<std::vector<std::uint32_t>> counts = CountDocumentPages(reporter, leases, *paths);
  if (!counts || reporter.IsCanceled()) return std::nullopt;
  std::vector<CheckedDocument> documents;
  for (std::size_t i = 0; i < paths->size() && i < counts->size(); ++i)
    if ((*counts)[i] > 0) documents.push_back({(*paths)[i], (*counts)[i]});
  return documents;
}

}  // namespace deskmill
