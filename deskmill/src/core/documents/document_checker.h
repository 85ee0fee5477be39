#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace deskmill {

class ProgressReporter;
class ServerLeases;

struct CheckedDocument {
  std::wstring path;
  std::uint32_t page_count = 0;
  // It carries a stamp of the program's, which a new stamp would be drawn over.
  bool stamped = false;

  bool operator==(const CheckedDocument&) const = default;
};

// The documents among `inputs` that have pages, with their counts, in input order
// (folders searched first when `expand_folders`). Runs on a worker thread; nothing when
// the user cancelled.
std::optional<std::vector<CheckedDocument>> CheckDocuments(ProgressReporter& reporter, ServerLeases& leases,
                                                           const std::vector<std::wstring>& inputs,
                                                           bool expand_folders);

}  // namespace deskmill
