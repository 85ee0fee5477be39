#include "pagemill/src/server/handlers.h"

#include "pagemill/src/magick/fontmap.h"
#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/server/count_pages.h"
#include "pagemill/src/server/save_pdf.h"
#include "pagemill/src/server/stamp_handler.h"
#include "pagemill/src/server/undo.h"

namespace pagemill::server {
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
  handlers.save_pdf = save_pdf;
  handlers.save_image = magick::save_image;
  handlers.initialize_fonts = magick::initialize_fonts;
  return handlers;
}

}  // namespace pagemill::server
