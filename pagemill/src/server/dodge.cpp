#include "pagemill/src/server/dodge.h"

#include "pagemillcore/src/server/os_string.h"

namespace pagemill::server {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

namespace {

// The shrink in the upright frame, where the page's visible box runs from the origin.
pdf::Matrix upright_shrink(const pdf::Rectangle& page, bool top, double band_height) {
  const pdf::Rectangle free_area = top ? pdf::Rectangle{page.x1, page.y1, page.x2, page.y2 - band_height}
                                       : pdf::Rectangle{page.x1, page.y1 + band_height, page.x2, page.y2};
  // The smaller of the two ratios, so the whole page fits the free area.
  const double scale = page.height() / page.width() > free_area.height() / free_area.width()
                           ? free_area.height() / page.height()
                           : free_area.width() / page.width();
  const pdf::Matrix shrink = pdf::Matrix::scale(scale, scale);
  const pdf::Rectangle shrunk = page.transform(shrink);
  const double tx = (free_area.x1 + free_area.width() - shrunk.width()) * 0.5;
  const double ty = top ? free_area.y1 + free_area.height() - shrunk.height() : free_area.y1;
  return pdf::Matrix::concat(pdf::Matrix::translate(tx, ty), shrink);
}

}  // namespace

support::Result<pdf::Matrix> write_dodge_transform(cos::Resolver& resolver, const pdf::PageStack& stack,
                                                    numbrell::Location location, double band_height,
                                                    pdfkiln::ByteSink& prefix) {
  const pdf::Matrix upright = TRY(pdf::page_upright_matrix(resolver, stack));
  const pdf::Rectangle visible = TRY(pdf::page_visible_box(resolver, stack));
  const pdf::Rectangle page = visible.transform(upright);
  const pdf::Matrix back = TRY(pdf::Matrix::inverse(upright));
  const bool top = pagemillcore::server::is_top(location);
  // Into the upright frame, shrink and move there, and back into the page's space.
  const pdf::Matrix dodge =
      pdf::Matrix::concat(back, pdf::Matrix::concat(upright_shrink(page, top, band_height), upright));

  TRY(dodge.write_operands(prefix));
  TRY(prefix.write(" cm\n"));
  TRY(visible.write_re_operands(prefix));
  TRY(prefix.write(" re W n\n"));
  return dodge;
}

}  // namespace pagemill::server
