#pragma once

#include <filesystem>
#include <functional>

#include "pagemill/src/common/font_map.h"
#include "pagemill/src/common/handler_types.h"
#include "pagemill/src/common/pending_save.h"
#include "pagemill/src/magick/runner.h"
#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"

// The request handlers as dispatch sees them. Each service plugs its own function in
// through real_handlers(); tests hand dispatch fakes instead.
namespace pagemill::server {

struct Handlers {
  std::function<common::HandlerResult<numbrell::CountPagesResponse>(const numbrell::CountPagesRequest&)> count_pages;
  std::function<common::HandlerResult<numbrell::UndoResponse>(const numbrell::UndoRequest&)> handle_undo;
  std::function<common::HandlerResult<common::Stamped>(const numbrell::StampRequest&, const common::FontMap&)>
      handle_stamp;
  // Takes the document over and closes it. An empty target saves in place.
  std::function<common::HandlerResult<numbrell::SaveResponse>(common::PendingSave::Pdf, const std::filesystem::path&)>
      save_pdf;
  std::function<common::HandlerResult<numbrell::SaveResponse>(common::PendingSave::Image, const std::filesystem::path&)>
      save_image;
  // Never fails and is never answered.
  std::function<common::FontMap(numbrell::InitializeFontsRequest)> initialize_fonts;
};

// The handlers that the program serves with; every ImageMagick run under the limits.
Handlers real_handlers(const magick::MagickTimeLimits& limits = {});

}  // namespace pagemill::server
