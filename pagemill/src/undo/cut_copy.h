#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "pagemillcore/src/server/bindings.h"
#include "pagemillcore/src/server/failure.h"
#include "pdfkiln/src/io/file.h"

namespace pagemill::server {

// The cut of a file that cannot be cut in place (read-only, or on a file system without
// truncation): its bytes up to the marker are copied, and the copy takes the document's
// place, or its recorded old name. A user who may not write the document gets
// Permission and an untouched file. The file is closed before the call returns.
pagemillcore::server::HandlerResult<numbrell::UndoResponse> copy_up_to_marker(
    std::unique_ptr<pdfkiln::File> file, const std::filesystem::path& path,
    const std::optional<std::filesystem::path>& restore_path, std::uint64_t marker_offset);

}  // namespace pagemill::server
