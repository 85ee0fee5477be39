/*
 * Builds the server's handlers from the library entry points, binding the ImageMagick time limits
 * into the image paths. Each outer lambda holds its own copy of limits. The inner image callbacks
 * capture that copy by reference, so they stay valid only while the outer lambda lives.
 */
#include "pagemill/src/server/handlers.h"

#include "pagemill/src/common/font_map.h"
#include "pagemill/src/magick/image_pages.h"
#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/server/count_pages.h"
#include "pagemill/src/stamp/handler.h"
#include "pagemill/src/stamp/save_pdf.h"
#include "pagemill/src/undo/undo.h"

namespace pagemill::server {
Handlers real_handlers(const magick::MagickTimeLimits& limits) {
  Handlers handlers;
  handlers.count_pages = [limits](const numbrell::CountPagesRequest& request) {
    return count_pages(request,
                       [&limits](const std::filesystem::path& path) { return magick::count_image_pages(path, limits); });
  };
  handlers.handle_undo = [limits](const numbrell::UndoRequest& request) {
    return undo::handle_undo(request,
                             [&limits](const std::filesystem::path& path) { return magick::undo_image(path, limits); });
  };
  handlers.handle_stamp = [limits](const numbrell::StampRequest& request, const common::FontMap& fonts) {
    return stamp::handle_stamp(
        request, fonts, [&limits](const numbrell::StampRequest& image_request, const common::FontMap& image_fonts) {
          return magick::stamp_image(image_request, image_fonts, limits);
        });
  };
  // The save and font handlers take no limits and are stored as plain functions.
  handlers.save_pdf = stamp::save_pdf;
  handlers.save_image = magick::save_image;
  handlers.initialize_fonts = common::initialize_fonts;
  return handlers;
}

}  // namespace pagemill::server
