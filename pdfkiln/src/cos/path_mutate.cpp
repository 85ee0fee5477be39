#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/limits.h"

#include "support/src/log.h"

namespace pdfkiln::cos {

namespace {

constexpr std::string_view kPathMutateTarget = "pdfkiln::cos::path";

using Keys = std::span<const std::string>;

// One walk: its document, options and visitor, and how many references in a row the
// current step has followed (a chain that leads back to itself must end).
class MutatingWalk {
 public:
  MutatingWalk(Document& document, PathOptions options, const PathVisitor& visit)
      : document_(document), options_(options), visit_(visit) {}

  Result<bool> dictionary_step(Dictionary& dictionary, Keys keys) {
    Object* value = dictionary.get_mut(keys.front());
    if (value == nullptr) {
      if (!options_.create_missing()) return false;
      dictionary.insert(Name(keys.front()), Object());
      value = dictionary.get_mut(keys.front());
    }
    return object_step(*value, keys.subspan(1), 0);
  }

 private:
  Result<bool> object_step(Object& value, Keys rest, int references_followed) {
    if (const auto id = value.as_ref()) return reference_step(value, *id, rest, references_followed);
    if (rest.empty()) {
      TRY(visit_(document_, value));
      return true;
    }
    if (Dictionary* dictionary = value.dictionary_or_stream_dictionary()) return dictionary_step(*dictionary, rest);
    if (!options_.create_missing()) return false;
    return create_dictionary_step(value, rest);
  }

  // The referenced object is changed as a copy and written back once the steps below
  // it have succeeded, so the deepest object is written first. `holder` is where the
  // first reference of a chain stands.
  Result<bool> reference_step(Object& holder, IndirectId id, Keys rest, int references_followed) {
    if (references_followed == limits::kMaxLookups) return ErrorChain::message("Exceeded indirect pointer limit.");
    Object copy = TRY(document_.get_object(id));
    // Where the path goes on through an object that is no dictionary (a number, an
    // array, nothing at all), that object stays as it is, for others may use it as what
    // it is: the new dictionary takes the reference's place instead.
    if (const auto next = copy.as_ref()) {
      const bool visited = TRY(reference_step(holder, *next, rest, references_followed + 1));
      update_object(document_, id, std::move(copy), options_);
      return visited;
    }
    if (!rest.empty() && copy.dictionary_or_stream_dictionary() == nullptr) {
      if (!options_.create_missing()) return false;
      return create_dictionary_step(holder, rest);
    }
    const bool visited = TRY(object_step(copy, rest, references_followed + 1));
    update_object(document_, id, std::move(copy), options_);
    return visited;
  }

  // Whatever stood where the path goes on is replaced by a new dictionary.
  Result<bool> create_dictionary_step(Object& value, Keys rest) {
    Dictionary created;
    const std::optional<std::uint64_t> number =
        options_.create_indirect() ? std::optional(document_.new_object_number()) : std::nullopt;
    const bool visited = TRY(dictionary_step(created, rest));
    if (number) {
      const IndirectId id{*number, 0};
      update_object(document_, id, Object(std::move(created)), options_);
      value = Object(id);
    } else {
      value = Object(std::move(created));
    }
    return visited;
  }

  Document& document_;
  const PathOptions options_;
  const PathVisitor& visit_;
};

}  // namespace

void update_object(Document& document, IndirectId id, Object object, PathOptions options) {
  if (options.keep_first_update()) {
    document.store_changed_object_keep_first(std::move(object), id);
  } else {
    document.store_changed_object(std::move(object), id);
  }
}

Result<bool> visit_at_path(Document& document, Dictionary& root, const KeyPath& path, PathOptions options,
                           const PathVisitor& visit) {
  return MutatingWalk(document, options, visit).dictionary_step(root, path.keys());
}

Result<bool> visit_trailer_at_path(Document& document, const KeyPath& path, PathOptions options,
                                   const PathVisitor& visit) {
  if (support::log_enabled(support::LogLevel::Trace))
    support::log_trace(kPathMutateTarget, "mutating {}", path.display());
  Dictionary trailer = document.trailer();
  const bool visited = TRY(visit_at_path(document, trailer, path, options, visit));
  document.set_trailer(std::move(trailer));
  return visited;
}

Result<void> mutate_fonts_dictionary(Document& document, IndirectId font, std::string_view base_font) {
  const PathOptions options = PathOptions::none().create_missing(true).create_indirect(true);
  return mutate_at_path(document, KeyPath{"Root", "PieceInfo", "Numbrell", "Fonts"}, options,
                        [&](Document& doc, Object& fonts) -> Result<void> {
                          doc.store_changed_object(
                              Dictionary{{"Type", "Font"}, {"Subtype", "Type1"}, {"BaseFont", Name(base_font)}}, font);
                          if (Array* list = fonts.as_array()) {
                            list->push(Object(font));
                          } else {
                            fonts = Object(Array{Object(font)});
                          }
                          return {};
                        });
}

}  // namespace pdfkiln::cos
