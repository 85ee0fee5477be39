#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/document_checker.h"

namespace deskmill {

class ProgressReporter;
class ServerLeases;

// Page counts of the documents, in input order, counted on as many servers at once as
// are idle, each with whether the server found a stamp of the program's on it. A
// document that fails is shown and the user asked whether to go on; it counts 0. The
// documents that are not there are asked about together, once the others are counted,
// so that a list whose folder was renamed asks one question, not one each. Nothing when
// the user cancels (at a question, between documents, or while a server does not
// answer); every request still in flight then gives up its server, which is replaced.
// Nothing either, after the reason has been shown, when no server is left and none can
// be started.
std::optional<std::vector<CheckedDocument>> CountDocumentPages(ProgressReporter& reporter, ServerLeases& leases,
                                                               const std::vector<std::wstring>& paths);

}  // namespace deskmill
