/*
 * Finds the first annotation on a page that would be drawn over part of a stamp area. Each Annots
 * entry is resolved and then counted only if all of these hold: it is not a Popup, its F flags
 * leave it shown, it has an appearance to draw or is a Widget, and its Rect has positive size and
 * overlaps the area beyond the slack. The first such annotation is named by its subtype in the
 * returned words.
 */
#include "pagemill/src/stamp/covering_annotations.h"

#include <cstdint>

#include "support/src/text_encoding.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

namespace {

// Annotation flags of the PDF standard.
constexpr std::uint32_t kHidden = 1 << 1;
constexpr std::uint32_t kPrint = 1 << 2;
constexpr std::uint32_t kNoView = 1 << 5;

// A missing entry, or one that fails to resolve, becomes a null object, so every check below
// treats an unreadable value like an absent one.
cos::Object resolved(cos::Resolver& resolver, const cos::Object* value) {
  if (value == nullptr) return cos::Object();
  auto object = resolver.resolve(*value);
  return object.ok() ? std::move(object).value() : cos::Object();
}

std::string_view name_of(const cos::Object& value) {
  const cos::Name* name = value.as_name();
  return name == nullptr ? std::string_view() : name->view();
}

bool shown(cos::Resolver& resolver, const cos::Dictionary& annotation) {
  const cos::Object value = resolved(resolver, annotation.get("F"));
  // A missing or non-numeric F reads as no flags, which counts as shown.
  const std::uint32_t flags = value.number() == nullptr ? 0 : value.number()->saturating_u32();
  // Hidden always hides; NoView hides only without Print. For example, F = 32 (NoView) is skipped,
  // but F = 36 (NoView and Print) counts, since it still prints over the stamp.
  return (flags & kHidden) == 0 && ((flags & kNoView) == 0 || (flags & kPrint) != 0);
}

bool drawn(cos::Resolver& resolver, const cos::Dictionary& annotation, std::string_view subtype) {
  if (subtype == "Widget") return true;
  const cos::Object appearances = resolved(resolver, annotation.get("AP"));
  const cos::Dictionary* kinds = appearances.as_dictionary();
  const cos::Object normal = resolved(resolver, kinds == nullptr ? nullptr : kinds->get("N"));
  // A normal appearance is either one stream or a dictionary of appearance states; a state
  // dictionary with no entries draws nothing.
  if (normal.as_stream() != nullptr) return true;
  const cos::Dictionary* states = normal.as_dictionary();
  return states != nullptr && !states->empty();
}

// Whether the two share more than an edge. A dodge moves an annotation that lay on the
// page's edge to the stamp's far edge; the slack is room for the rounding of that move.
bool overlap(const pdf::Rectangle& a, const pdf::Rectangle& b) {
  constexpr double kSlack = 0.01;
  // The comparisons are strict and include the slack. Take a spanning x 0 to 100 and b starting at
  // 99.995: 99.995 + 0.01 is not below 100, so the two merely touch and do not count.
  return a.x1 + kSlack < b.x2 && b.x1 + kSlack < a.x2 && a.y1 + kSlack < b.y2 && b.y1 + kSlack < a.y2;
}

}  // namespace

std::optional<std::string> annotation_over(cos::Resolver& resolver, const cos::Dictionary& page,
                                           const pdf::Rectangle& area) {
  const cos::Object annotations = resolved(resolver, page.get("Annots"));
  const cos::Array* array = annotations.as_array();
  if (array == nullptr) return std::nullopt;
  for (const cos::Object& element : *array) {
    const cos::Object annotation = resolved(resolver, &element);
    const cos::Dictionary* dictionary = annotation.as_dictionary();
    if (dictionary == nullptr) continue;
    const cos::Object subtype_name = resolved(resolver, dictionary->get("Subtype"));
    const std::string_view subtype = name_of(subtype_name);
    if (subtype == "Popup" || !shown(resolver, *dictionary) || !drawn(resolver, *dictionary, subtype)) continue;
    const cos::Object* rect = dictionary->get("Rect");
    if (rect == nullptr) continue;
    const auto box = pdf::Rectangle::from_object(resolver, *rect);
    if (!box.ok() || box.value().width() <= 0 || box.value().height() <= 0 || !overlap(box.value(), area)) continue;
    // An annotation with no Subtype name is described generically; otherwise its subtype,
    // converted lossily to UTF-8, names it.
    return subtype.empty() ? std::string("an annotation") : "a /" + support::lossy_utf8(subtype) + " annotation";
  }
  return std::nullopt;
}

}  // namespace pagemill::stamp
