#pragma once

#include <optional>

#include "pagemill/src/common/font_map.h"
#include "pagemill/src/common/pending_save.h"

namespace pagemill::server {

// What one connection keeps between requests. Owned by the connection's loop and
// destroyed with it, so a pending save that was never saved is discarded then.
struct ServerState {
  std::optional<common::PendingSave> pending;
  common::FontMap fonts;
};

}  // namespace pagemill::server
