/*
 * Detects a certifying signature through the catalog's Perms/DocMDP entry and describes what it
 * allows. permission_level looks in the signature's Reference array for the first DocMDP transform
 * and takes its TransformParams P. certification_of turns that level into the refusal text that
 * stamp_pdf_document returns.
 */
#include "pagemill/src/stamp/certification.h"

#include <fmt/format.h>

#include "pdfkiln/src/cos/path_read.h"

namespace pagemill::stamp {

namespace cos = pdfkiln::cos;

namespace {

// The permission level of the signature's DocMDP reference; 2, the standard's default,
// where it names none that reads as 1, 2 or 3.
int permission_level(cos::Resolver& resolver, const cos::Dictionary& signature) {
  auto references = cos::get_array_at_path(resolver, signature, cos::KeyPath{"Reference"});
  if (!references.ok()) return 2;
  // References that do not resolve to a dictionary, or that name another method, are skipped. The
  // first DocMDP reference decides the level, even when its P is unusable.
  for (const cos::Object& element : references.value()) {
    auto reference = resolver.resolve(element);
    const cos::Dictionary* dictionary = reference.ok() ? reference.value().as_dictionary() : nullptr;
    if (dictionary == nullptr) continue;
    const cos::Object* method_entry = dictionary->get("TransformMethod");
    auto method = method_entry == nullptr ? cos::Object() : resolver.resolve(*method_entry).value_or(cos::Object());
    const cos::Name* name = method.as_name();
    if (name == nullptr || name->view() != "DocMDP") continue;
    auto level = cos::get_f64_at_path(resolver, *dictionary, cos::KeyPath{"TransformParams", "P"});
    // Only 1 and 3 are taken as read. A missing or unreadable P, or any other number such as 0 or
    // 2.5, counts as 2.
    if (level.ok() && (level.value() == 1 || level.value() == 3)) return static_cast<int>(level.value());
    return 2;
  }
  return 2;
}

}  // namespace

std::optional<std::string> certification_of(cos::Resolver& resolver, const cos::Dictionary& catalog) {
  auto signature = cos::get_dictionary_at_path(resolver, catalog, cos::KeyPath{"Perms", "DocMDP"});
  if (!signature.ok()) return std::nullopt;
  const int level = permission_level(resolver, signature.value());
  // permission_level only ever yields 1, 2 or 3, so the last branch is level 3.
  const char* allowed = level == 1   ? "no changes"
                        : level == 2 ? "only filling in its forms and signing it"
                                     : "only filling in its forms, signing and annotating it";
  return fmt::format("it is certified by a signature (DocMDP, P={}) that allows {}: a stamp would break the "
                     "certification",
                     level, allowed);
}

}  // namespace pagemill::stamp
