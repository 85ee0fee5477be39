#include "pagemill/src/stamp/page.h"

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "pagemill/src/stamp/covering_annotations.h"
#include "pagemill/src/stamp/direct_copy.h"
#include "pagemill/src/stamp/dodge.h"
#include "pagemill/src/stamp/alignment.h"
#include "pagemillcore/src/answers/failure.h"
#include "pagemillcore/src/answers/location.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/content_state.h"
#include "pdfkiln/src/pdf/page_content.h"
#include "pdfkiln/src/pdferror.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;
using pagemillcore::answers::Refusal;

namespace {

// Only a broken random source meets this many taken names in a row.
constexpr int kResourceNameDraws = 16;
// Room for the content of a stamp of a few lines, asked for at once rather than grown
// step by step from nothing on every page.
constexpr std::size_t kStampContentRoom = 512;
// A stamp ends what the page content leaves open with one operator each, on every page
// that shows that content. Content leaving more open than this is broken far beyond what
// any producer writes, and closing it would let a compressed stream of a few kilobytes,
// shared by many pages, ask for megabytes of operators per page.
constexpr std::uint64_t kMostOpenToClose = 1024;

// The stamp font must not take the place of a font that the page (or the resources it
// inherits) already names, or the page's own text would be drawn in the stamp font.
// The name stays while pages leave it free or give it to the stamp font already (a
// Font dictionary that pages share); a taken name is drawn anew, for this page and the
// pages after it.
support::Result<void> keep_resource_name_free(cos::Document& document, const pdf::PageStack& stack,
                                              PagePassContext& context) {
  // Read where they lie when given directly, rather than copied for every page.
  const cos::Object* inherited = pdf::find_page_attribute(document, stack, "Resources");
  if (inherited == nullptr) return {};
  const auto resources = TRY(document.resolve_reference(*inherited));
  const cos::Dictionary* resource_dictionary = resources->dictionary_or_stream_dictionary();
  const cos::Object* font_entry = resource_dictionary ? resource_dictionary->get("Font") : nullptr;
  if (font_entry == nullptr) return {};
  const auto fonts = TRY(document.resolve_reference(*font_entry));
  const cos::Dictionary* names = fonts->dictionary_or_stream_dictionary();
  if (names == nullptr) return {};
  const cos::Object stamp_font(context.font);
  for (int draw = 0; draw < kResourceNameDraws; ++draw) {
    const cos::Object* held = names->get(context.resource_name.view());
    if (held == nullptr || *held == stamp_font) return {};
    context.resource_name = draw_resource_name(context.random);
  }
  return support::ErrorChain::message("no free resource name for the stamp font on the page");
}

// A /Font that leads to a stream is a dictionary to some readers and none to others, and
// the stream may serve other pages: the page gets the stream's entries as a dictionary of
// its own, which every reader takes.
support::Result<void> own_font_dictionary(cos::Document& document, cos::Dictionary& resources) {
  cos::Object* fonts = resources.get_mut("Font");
  if (fonts == nullptr) return {};
  if (TRY(document.resolve_reference(*fonts))->as_stream() == nullptr) return {};
  *fonts = TRY(direct_copy(document, *fonts));
  return {};
}

// The page gets a private copy of the resources it shows (its own or inherited), so
// adding the stamp font does not change what other pages use; only a shared Font
// dictionary object gains the entry.
support::Result<void> add_stamp_font(cos::Document& document, pdf::PageStack& stack,
                                     const PagePassContext& context) {
  const cos::Object* inherited = pdf::find_page_attribute(document, stack, "Resources");
  cos::Dictionary& page = stack.back();
  if (inherited != nullptr) page.insert("Resources", TRY(direct_copy(document, *inherited)));

  const auto font_options = cos::PathOptions::defaults().create_indirect(false);
  const auto set_font = [&](cos::Document& doc, cos::Object& resources) -> support::Result<void> {
    if (!resources.dictionary_or_stream_dictionary()) resources = cos::Dictionary{};
    TRY(own_font_dictionary(doc, *resources.dictionary_or_stream_dictionary()));
    return cos::mutate_at_path(doc, *resources.dictionary_or_stream_dictionary(),
                               cos::KeyPath{"Font", context.resource_name.view()}, font_options,
                               [&](cos::Document&, cos::Object& entry) -> support::Result<void> {
                                 entry = context.font;
                                 return {};
                               });
  };
  return cos::mutate_at_path(document, page, cos::KeyPath{"Resources"}, context.options, set_font);
}

// The text block as `placement` puts it in the page's default space. The block runs from
// its first baseline up by one font size and down to its last baseline, as wide as its
// widest line.
pdf::Rectangle placed_block(const pdf::Matrix& placement, const pdf::BlockSize& block, double size) {
  return pdf::Rectangle{0, size - block.height, block.width, size}.transform(placement);
}

// Whether the text block, placed by `placement` as written, lies inside the page as
// displayed.
bool lies_on_page(const pdf::UprightPage& page, const pdf::Matrix& written, const pdf::BlockSize& block,
                  double size) {
  // Room for the rounding of the arithmetic that turns the block upright.
  constexpr double kSlack = 0.01;
  const pdf::Rectangle placed = placed_block(written, block, size).transform(page.upright);
  return placed.x1 >= page.box.x1 - kSlack && placed.y1 >= page.box.y1 - kSlack &&
         placed.x2 <= page.box.x2 + kSlack && placed.y2 <= page.box.y2 + kSlack;
}

// Readers place each letter by adding its offset to the block's position. So far from
// the origin that neighbouring doubles lie more than a hundredth of the font size apart,
// those offsets are lost and the letters fall on one another.
bool letters_stay_apart(const pdf::Matrix& written, const pdf::BlockSize& block, double size) {
  const pdf::Rectangle placed = placed_block(written, block, size);
  const double farthest = std::fmax(std::fmax(std::fabs(placed.x1), std::fabs(placed.x2)),
                                    std::fmax(std::fabs(placed.y1), std::fabs(placed.y2)));
  return std::nextafter(farthest, INFINITY) - farthest <= size / 100;
}

}  // namespace

support::Result<PlacedStamp> write_stamp_content(const numbrell::StampSpec& spec, cos::Resolver& resolver,
                                                 const pdf::PageStack& stack, const pdf::OpenContentState& left_open,
                                                 const cos::Name& resource_name,
                                                 const pdf::StandardFontMetrics& metrics, bool tagged,
                                                 pdfkiln::ByteSink& suffix) {
  // The user gives size and distance in points on paper; a page whose unit is larger
  // than a point takes fewer of its units for them.
  const double unit = pdf::page_user_unit(resolver, stack);
  const double size = spec.font_size_in_points() / unit;
  const double distance = spec.distance_in_points() / unit;
  const numbrell::Location location = pagemillcore::answers::stamp_location(spec.location());
  const pdf::TextAlignment alignment = stamp_alignment(location);

  pdfkiln::VectorSink text;
  text.bytes().reserve(kStampContentRoom);
  const pdf::BlockSize block =
      TRY(pdf::write_text_block(spec.text(), resource_name, metrics, size, size, alignment, text));
  // The page's boxes and rotation are read once for placing the block and checking it.
  const pdf::UprightPage page = TRY(pdf::page_upright(resolver, stack));
  const pdf::Matrix placement =
      TRY(pdf::text_block_matrix(page, block, pagemillcore::answers::is_top(location), alignment, distance, size));

  // The stamp starts from the page's initial state: what the content left open is
  // ended first, then the state saved before the content is restored.
  TRY(suffix.write("\n"));
  TRY(pdf::write_closing_operators(left_open, suffix));
  TRY(suffix.write("Q q\n"));
  if (tagged) TRY(suffix.write("/Artifact <</Type /Pagination>> BDC\n"));
  TRY(suffix.write("0 g 0 G\n"));
  TRY(placement.write_operands(suffix));
  TRY(suffix.write(" cm\n"));
  TRY(suffix.write(text.bytes()));
  TRY(suffix.write(tagged ? "\nEMC\nQ\n" : "\nQ\n"));
  const pdf::Matrix written = placement.as_written();
  return PlacedStamp{.band_height = distance + block.height,
                     .area = placed_block(written, block, size),
                     .whole_on_page = lies_on_page(page, written, block, size),
                     .letters_apart = letters_stay_apart(written, block, size)};
}

support::Result<void> stamp_page(cos::Document& document, pdf::PageStack& stack, const numbrell::StampSpec& spec,
                                 PagePassContext& context) {
  ++context.stamped_count;
  TRY(keep_resource_name_free(document, stack, context));
  pdfkiln::VectorSink suffix;
  suffix.bytes().reserve(kStampContentRoom);
  const pdf::OpenContentState left_open = TRY(pdf::page_open_state(document, stack, context.content_effects));
  if (left_open.cut_short) {
    return support::IoError::with_kind(
        support::IoKind::InvalidData,
        fmt::format("the content of page {} cannot be read to its end: a stream of it is damaged or cut short, and "
                    "viewers stop drawing the page there, before its stamp",
                    context.page_count));
  }
  if (const std::uint64_t open = left_open.saved_states + left_open.marked_sections; open > kMostOpenToClose) {
    return pdfkiln::PdfError::unimplemented(
        fmt::format("page content that leaves more than {} graphics states and marked-content sections open "
                    "(page {} leaves {})",
                    kMostOpenToClose, context.page_count, open));
  }
  if (left_open.unfinished.unclosable) {
    return pdfkiln::PdfError::unimplemented(
        fmt::format("page content that ends inside a dictionary, an inline image, an array of more than numbers "
                    "and strings or strings nested too deep, or after brackets that do not pair (page {})",
                    context.page_count));
  }
  const PlacedStamp placed = TRY(write_stamp_content(spec, document, stack, left_open, context.resource_name,
                                                     context.metrics, context.tagged, suffix));
  if (!placed.letters_apart) {
    return pdfkiln::PdfError::unimplemented(
        fmt::format("a page so far from the origin that readers cannot tell the letters of a stamp apart (page {})",
                    context.page_count));
  }
  if (!placed.whole_on_page) {
    return Refusal(
        Refusal::Kind::BadRequest,
        fmt::format("the stamp of page {} does not lie whole inside the page: its text is too long or too large, "
                    "or its distance from the edge too great",
                    context.page_count));
  }
  std::optional<pdf::Matrix> dodge;
  pdfkiln::VectorSink dodge_prefix;
  pdf::ContentPiece prefix = &context.saved_state;
  if (spec.dodge()) {
    TRY(dodge_prefix.write(kSaveGraphicsState));
    dodge = TRY(write_dodge_transform(document, stack, pagemillcore::answers::stamp_location(spec.location()),
                                      placed.band_height, dodge_prefix));
    prefix = dodge_prefix.bytes();
  }
  TRY(pdf::append_page_content(document, prefix, stack, suffix.bytes(), context.content_arrays));
  TRY(add_stamp_font(document, stack, context));
  if (dodge) TRY(record_dodge(document, stack.back(), *dodge, context.date));
  // Looked for once the dodge has moved the annotations with the content.
  if (const auto annotation = annotation_over(document, stack.back(), placed.area)) {
    return Refusal(Refusal::Kind::BadRequest,
                   fmt::format("the stamp of page {} would lie under {}, which viewers draw over it{}",
                               context.page_count, *annotation,
                               spec.dodge() ? ", even with the page's content and annotations shrunk by the dodge"
                                            : "; stamp it with the dodge, which moves the annotations with the "
                                              "page's content, or at another place"));
  }
  return {};
}

}  // namespace pagemill::stamp
