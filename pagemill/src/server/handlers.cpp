#include "pagemill/src/server/handlers.h"

#include <string>

#include "pagemill/src/magick/fontmap.h"
#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/server/count_pages.h"
#include "pagemill/src/server/stamp_handler.h"
#include "pagemill/src/server/undo.h"

namespace pagemill::server {
namespace {

namespace error = pagemillcore::server::error;

// The answer of a service that this build does not have yet.
numbrell::Error not_yet(std::string feature) {
  return error::with_note(numbrell::Unimplemented, "feature", std::move(feature));
}

}  // namespace

Handlers real_handlers() {
  Handlers handlers;
  handlers.count_pages = [](const numbrell::CountPagesRequest& request) {
    return count_pages(request, magick::count_image_frames);
  };
  handlers.handle_undo = [](const numbrell::UndoRequest& request) {
    return handle_undo(request, magick::undo_image);
  };
  handlers.handle_stamp = [](const numbrell::StampRequest& request, const FontMap& fonts) {
    return handle_stamp(request, fonts, magick::stamp_image);
  };
  handlers.save_pdf = [](PendingSave::Pdf, const std::filesystem::path&)
      -> HandlerResult<numbrell::SaveResponse> { return not_yet("saving a PDF"); };
  handlers.save_image = magick::save_image;
  handlers.initialize_fonts = magick::initialize_fonts;
  return handlers;
}

}  // namespace pagemill::server
