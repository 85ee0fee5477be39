#include "pagemill/src/stamp/page.h"

#include <optional>

#include "pagemill/src/stamp/dodge.h"
#include "pagemill/src/stamp/location.h"
#include "pagemillcore/src/server/error.h"
#include "pagemillcore/src/server/os_string.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/page_content.h"

namespace pagemill::server {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

namespace {

// The page gets a private copy of the resources it shows (its own or inherited), so
// adding the stamp font does not change what other pages use; only a shared Font
// dictionary object gains the entry.
support::Result<void> add_stamp_font(cos::Document& document, pdf::PageStack& stack,
                                     const PagePassContext& context) {
  const cos::Object inherited = TRY(pdf::page_attribute(document, stack, "Resources"));
  cos::Dictionary& page = stack.back();
  if (!inherited.is_null()) page.insert("Resources", TRY(document.resolve(inherited)));

  const auto font_options = cos::PathOptions::defaults().create_indirect(false);
  const auto set_font = [&](cos::Document& doc, cos::Object& resources) -> support::Result<void> {
    if (!resources.dictionary_or_stream_dictionary()) resources = cos::Dictionary{};
    return cos::mutate_at_path(doc, *resources.dictionary_or_stream_dictionary(),
                               cos::KeyPath{"Font", context.resource_name.view()}, font_options,
                               [&](cos::Document&, cos::Object& entry) -> support::Result<void> {
                                 entry = context.font;
                                 return {};
                               });
  };
  return cos::mutate_at_path(document, page, cos::KeyPath{"Resources"}, context.options, set_font);
}

}  // namespace

support::Result<double> write_stamp_content(const numbrell::StampSpec& spec, cos::Resolver& resolver,
                                            const pdf::PageStack& stack, const cos::Name& resource_name,
                                            const pdf::StandardFontMetrics& metrics, pdfkiln::ByteSink& suffix) {
  const double size = spec.font_size_in_points();
  const double distance = spec.distance_in_points();
  const numbrell::Location location = stamp_location(spec.location());
  const pdf::TextAlignment alignment = stamp_alignment(location);

  pdfkiln::VectorSink text;
  const pdf::BlockSize block =
      TRY(pdf::write_text_block(spec.text(), resource_name, metrics, size, size, alignment, text));
  const pdf::Matrix placement = TRY(pdf::text_block_matrix(
      resolver, block, pagemillcore::server::is_top(location), alignment, distance, size, stack));

  TRY(suffix.write("\nQ q\n0 g 0 G\n"));
  TRY(placement.write_operands(suffix));
  TRY(suffix.write(" cm\n"));
  TRY(suffix.write(text.bytes()));
  TRY(suffix.write("\nQ\n"));
  return block.height;
}

support::Result<void> stamp_page(cos::Document& document, pdf::PageStack& stack, const numbrell::StampSpec& spec,
                                 PagePassContext& context) {
  ++context.stamped_count;
  pdfkiln::VectorSink prefix;
  TRY(prefix.write("q\n"));
  pdfkiln::VectorSink suffix;
  const double height =
      TRY(write_stamp_content(spec, document, stack, context.resource_name, context.metrics, suffix));
  std::optional<pdf::Matrix> dodge;
  if (spec.dodge()) {
    const double band = static_cast<double>(spec.distance_in_points()) + height;
    dodge = TRY(write_dodge_transform(document, stack, stamp_location(spec.location()), band, prefix));
  }
  TRY(pdf::append_page_content(document, prefix.bytes(), stack, suffix.bytes()));
  TRY(add_stamp_font(document, stack, context));
  if (dodge) TRY(record_dodge(document, stack.back(), *dodge, context.date));
  return {};
}

}  // namespace pagemill::server
