/*
 * Stamps a whole PDF for one request. stamp_pdf_document first refuses encrypted documents,
 * numbering beyond what readers take, and certified documents. It then writes the Info keys,
 * creates the stamp font and walks the page tree, giving specs to stamp_page in page order, and
 * writes page labels. Last, it merges duplicate objects and checks the numbering again. The page
 * walk shares its state through one PagePassContext, and its counts come back clamped to 32 bits.
 */
#include "pagemill/src/stamp/document.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/certification.h"
#include "pagemill/src/stamp/context.h"
#include "pagemill/src/stamp/labels.h"
#include "pagemill/src/stamp/page.h"
#include "pagemill/src/stamp/path_options.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/merge.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/cos/path_read.h"
#include "pdfkiln/src/cos/xreftable.h"
#include "pdfkiln/src/pdf/content_ahead.h"
#include "pdfkiln/src/pdf/page_tree.h"
#include "pdfkiln/src/pdf/pdfdoc.h"
#include "support/src/log.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;
using pagemillcore::answers::HandlerFailure;
using pagemillcore::answers::HandlerResult;
using pagemillcore::answers::Refusal;

namespace {

constexpr std::string_view kStampDocumentTarget = "pagemill::server::stamp";

// The highest object number that the readers of stamped files take: mupdf reads none
// above it (poppler none above 2^31 - 1). A document whose numbering reaches past it
// would be saved with new objects that no such reader finds.
constexpr std::uint64_t kHighestReadableObjectNumber = 8388607;

// The single refusal returned by both numbering checks, naming the limit in its text.
auto numbering_past_readers() {
  return Refusal(Refusal::Kind::Unimplemented, "object numbers above " + std::to_string(kHighestReadableObjectNumber));
}

std::uint32_t to_u32(std::uint64_t count) {
  // Clamps instead of wrapping: a count of 2^32 + 5 becomes 4294967295, not 5.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

support::Result<void> write_info_keys(cos::Document& document, const numbrell::StampRequest& request,
                                      const cos::Object& date) {
  const cos::Object* current = document.trailer().get("Info");
  // A failed resolve ends the function with its error. A missing Info, or one that resolves to
  // something other than a dictionary, goes to the new-dictionary branch below.
  const cos::Object resolved = current ? TRY(document.resolve(*current)) : cos::Object();
  if (resolved.as_dictionary()) {
    // An existing Info dictionary gets the keys through the trailer's Info path, so its other
    // entries stay.
    return cos::mutate_at_path(document, cos::KeyPath{"Info"}, creating_options(),
                               [&](cos::Document&, cos::Object& value) -> support::Result<void> {
                                 if (auto* info = value.as_dictionary()) set_info_bates_keys(request, *info, date);
                                 return {};
                               });
  }
  // The trailer is pointed at a new dictionary directly: a reference that leads nowhere
  // must not be followed, or its number would end up holding a reference itself.
  cos::Dictionary info;
  set_info_bates_keys(request, info, date);
  // The new dictionary takes a fresh object number. The trailer is copied, given Info pointing at
  // that number, and set back.
  const cos::IndirectId id{document.new_object_number(), 0};
  cos::update_object(document, id, std::move(info), creating_options());
  cos::Dictionary trailer = document.trailer();
  trailer.insert("Info", id);
  document.set_trailer(std::move(trailer));
  return {};
}

// The stamp font of this request, listed under the document's private data. Its
// encoding is stated so that readers map the WinAnsiEncoding codes of the stamp text
// to the right glyphs rather than by the font's built-in encoding.
support::Result<cos::IndirectId> create_stamp_font(cos::Document& document, const std::string& font_name) {
  const cos::IndirectId id{document.new_object_number(), 0};
  // The font is created under the chosen number and then read back to add Encoding. An object that
  // is not a dictionary is left as it is.
  TRY(cos::mutate_fonts_dictionary(document, id, font_name));
  cos::Object font = TRY(document.get_object(id));
  if (auto* dictionary = font.as_dictionary()) {
    dictionary->insert("Encoding", "WinAnsiEncoding");
    cos::update_object(document, id, std::move(font), creating_options());
  }
  return id;
}

support::Result<void> walk_pages(cos::Document& document, cos::Object& catalog, PagePassContext& context) {
  const cos::Dictionary* root = catalog.as_dictionary();
  // A catalog that is not a dictionary cannot be walked; this is logged and returned as invalid
  // data.
  if (!root) {
    support::log_warn(kStampDocumentTarget, "Expected /Root to be a dictionary, not {}", catalog.type_name());
    return support::IoError::with_kind(support::IoKind::InvalidData,
                                       std::string("Expected /Root to be a dictionary, not ") + catalog.type_name());
  }
  const cos::Object* pages = root->get("Pages");
  pdf::PageStack stack;
  return pdf::walk_page_tree(
      document, pages ? std::optional(*pages) : std::nullopt, stack, context.options,
      [&](cos::Document& doc, pdf::PageStack& page_stack) -> support::Result<void> {
        ++context.page_count;
        // Every page is counted, even after the specs run out, so page_count covers the whole
        // document. Each page reached while specs remain takes the next spec in order.
        if (context.next_spec >= static_cast<std::size_t>(context.specs.size())) return {};
        const numbrell::StampSpec& spec = context.specs[static_cast<int>(context.next_spec++)];
        return stamp_page(doc, page_stack, spec, context);
      });
}

// Whether the document is tagged: assistive readers then read its structure tree, and
// content that is in none is to be marked as an artifact for them to pass over.
bool is_tagged(cos::Document& document) {
  auto catalog = cos::get_dictionary_at_path(document, document.trailer(), cos::KeyPath{"Root"});
  if (!catalog.ok()) return false;
  // A StructTreeRoot alone makes the document tagged. Otherwise MarkInfo/Marked must be the
  // boolean true, and any read failure counts as untagged.
  if (catalog.value().contains("StructTreeRoot")) return true;
  auto marked = cos::get_at_path(document, catalog.value(), cos::KeyPath{"MarkInfo", "Marked"});
  return marked.ok() && marked.value().as_bool() == std::optional(true);
}

struct PageCounts {
  std::uint64_t pages = 0;
  std::uint64_t stamped = 0;
  std::uint64_t folded_streams = 0;  // equal content streams stored as one
};

HandlerResult<PageCounts> stamp_pdf_pages(const numbrell::StampRequest& request, cos::Document& document,
                                          cos::IndirectId font, const cos::Object& date, const RandomText& random) {
  auto metrics = pdf::standard_font_metrics(request.font());
  // A font name without standard metrics is refused as a bad request, with text taken from the
  // metrics error.
  if (!metrics.ok()) return Refusal(Refusal::Kind::BadRequest, describe_error(metrics.error()));

  PagePassContext context{.specs = request.stamp_specs(),
                          .resource_name = draw_resource_name(random),
                          .random = random,
                          .metrics = metrics.value(),
                          .options = cos::PathOptions::defaults(),
                          .font = font,
                          .date = date,
                          .tagged = is_tagged(document)};
  // Effects are read ahead of the walk so that each page's stamp knows what the existing content
  // streams leave open.
  pdf::read_content_ahead(document, context.content_effects);
  auto walked = cos::mutate_at_path(document, cos::KeyPath{"Root"}, context.options,
                                        [&](cos::Document& doc, cos::Object& catalog) -> support::Result<void> {
                                          return walk_pages(doc, catalog, context);
                                        });
  if (!walked.ok()) return HandlerFailure::of_chain(std::move(walked).error());
  // The folded count is later handed to merge_duplicate_objects.
  return PageCounts{context.page_count, context.stamped_count, context.saved_state.folded_uses()};
}

}  // namespace

void set_info_bates_keys(const numbrell::StampRequest& request, cos::Dictionary& info, const cos::Object& date) {
  // The modification date is always written. The begin and end numbers, each with the
  // pages-stamped marker, are written only when the request carries them.
  info.insert(cos::Name(common::kModDateKey), date);
  const cos::Object stamped = cos::Object::text_string("1");
  if (!request.tolk_bates_num_begin().empty()) {
    info.insert(cos::Name(common::kNumBeginKey), cos::Object::text_string(request.tolk_bates_num_begin()));
    info.insert(cos::Name(common::kPagesStampedKey), stamped);
  }
  if (!request.tolk_bates_num_end().empty()) {
    info.insert(cos::Name(common::kNumEndKey), cos::Object::text_string(request.tolk_bates_num_end()));
    info.insert(cos::Name(common::kPagesStampedKey), stamped);
  }
}

HandlerResult<StampCounts> stamp_pdf_document(const numbrell::StampRequest& request, cos::Document& document,
                                              std::string_view date_text, const RandomText& random) {
  if (document.is_encrypted()) return Refusal(Refusal::Kind::Encrypted);
  // Refused before anything is numbered after them: past 2^64 - 1 there is no next number.
  if (cos::highest_object_number(document.sections()) > kHighestReadableObjectNumber) return numbering_past_readers();
  // A catalog that cannot be read is not refused here; only a readable catalog is checked for
  // certification.
  if (auto catalog = cos::get_dictionary_at_path(document, document.trailer(), cos::KeyPath{"Root"}); catalog.ok()) {
    if (auto certified = certification_of(document, catalog.value())) {
      return Refusal(Refusal::Kind::BadRequest, std::move(*certified));
    }
  }
  // Built once and shared by the Info keys and the page walk, so the two carry the same date.
  const cos::Object date = cos::Object::parens_string(pdf::text_string_bytes(common::pdf_date(date_text)));

  if (auto written = write_info_keys(document, request, date); !written.ok()) {
    return HandlerFailure::of_chain(std::move(written).error());
  }

  PageCounts pages;
  // With no stamp specs, no font is created and no page is walked, so every count stays zero.
  if (!request.stamp_specs().empty()) {
    auto font = create_stamp_font(document, request.font());
    if (!font.ok()) return HandlerFailure::of_chain(std::move(font).error());
    pages = TRY(stamp_pdf_pages(request, document, font.value(), date, random));
  }

  std::uint64_t renamed = 0;
  if (!request.page_labels().empty()) {
    std::uint64_t page_count = pages.pages;
    // When the walk counted no pages, because it did not run or found none, the count comes from
    // Root/Pages/Count, and an unreadable count fails the request.
    if (page_count == 0) {
      auto count = cos::get_u32_at_path(document, document.trailer(), cos::KeyPath{"Root", "Pages", "Count"});
      if (!count.ok()) return HandlerFailure::of_chain(std::move(count).error());
      page_count = count.value();
    }
    auto labelled = write_page_labels(document, request.page_labels(), page_count);
    if (!labelled.ok()) return HandlerFailure::of_chain(std::move(labelled).error());
    renamed = labelled.value();
    // The count used for labelling becomes the reported page count.
    pages.pages = page_count;
  }

  cos::merge_duplicate_objects(document, pages.folded_streams);
  // The second check covers the objects this request numbered. For example, a highest number of
  // 8388600 followed by ten new objects gives 8388610, which is past the limit and refused.
  if (document.next_object_number() - 1 > kHighestReadableObjectNumber) return numbering_past_readers();
  return StampCounts{.page_count = to_u32(pages.pages),
                     .stamped_count = to_u32(pages.stamped),
                     .renamed_count = to_u32(renamed)};
}

}  // namespace pagemill::stamp
