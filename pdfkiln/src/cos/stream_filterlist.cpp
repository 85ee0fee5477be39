// Reading /Filter and /DecodeParms of a stream dictionary.
#include <fmt/format.h>

#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/cos/path_read.h"
#include "support/src/log.h"

namespace pdfkiln::cos {

// Each key is read on its own, with references followed. A key that is missing, or cannot be read
// as a number, leaves its field at the default, so one bad key never spoils the rest.
DecodeParms DecodeParms::from_dictionary(const Dictionary& dictionary, Resolver& resolver) {
  DecodeParms parms;
  const auto u32 = [&](std::string_view key) { return get_u32_at_path(resolver, dictionary, KeyPath{key}); };
  // Only the low eight bits of these two are kept, as the fields are bytes.
  if (const auto n = u32("Predictor"); n.ok()) parms.predictor = static_cast<std::uint8_t>(n.value());
  // For example, a /BitsPerComponent of 264 keeps only its low byte and is stored as 8.
  if (const auto n = u32("BitsPerComponent"); n.ok()) parms.bits_per_component = static_cast<std::uint8_t>(n.value());
  // /Columns stays 64 bits wide here; apply_predictor rejects 0 and values above
  // limits::kMaxPredictorColumns when the stage is built.
  if (const auto n = get_u64_at_path(resolver, dictionary, KeyPath{"Columns"}); n.ok()) parms.columns = n.value();
  // Any nonzero value counts as true, and 0 counts as false.
  if (const auto n = u32("EarlyChange"); n.ok()) parms.early_change = n.value() != 0;
  return parms;
}

Result<DecodeParms> DecodeParms::from_object(const Object& object, Resolver& resolver) {
  if (const Dictionary* dictionary = object.as_dictionary()) return from_dictionary(*dictionary, resolver);
  // A reference is resolved and the result is tried again, so a reference to a dictionary or to
  // null works. A failure to resolve is returned.
  if (object.is_ref()) return from_object(TRY(resolver.resolve(object)), resolver);
  // A null element stands for the default parameters.
  if (object.is_null()) return DecodeParms{};
  const std::string text = "Expected a /DecodeParms dictionary, not " + object.text();
  support::log_warn("pdfkiln::cos::stream", "{}", text);
  // Any other kind of object is logged and returned as bad input.
  return IoError::with_kind(IoKind::InvalidInput, text);
}

std::string DecodeParms::text() const {
  return fmt::format("DecodeParms {{ predictor: {}, bits_per_component: {}, columns: {}, early_change: {} }}",
                     predictor, bits_per_component, columns, early_change);
}

// Exactly one entry is kept per array element, so the parameters stay paired by position with the
// filters. A failing element becomes the defaults through value_or.
std::vector<DecodeParms> collect_decode_parms(const Array& array, Resolver& resolver) {
  std::vector<DecodeParms> parms;
  parms.reserve(array.size());
  for (const Object& element : array) parms.push_back(DecodeParms::from_object(element, resolver).value_or({}));
  return parms;
}

Result<FilterList> read_filter_list(const Dictionary& dictionary, Resolver& resolver) {
  FilterList list;
  // When /DecodeParms is missing or null, decode_parms stays empty, and decode_stream then uses
  // the defaults for every filter.
  if (const Object* parms = dictionary.get("DecodeParms"); parms != nullptr && !parms->is_null()) {
    if (const Dictionary* one = parms->as_dictionary()) {
      // A single dictionary gives one entry, which pairs with the first filter.
      list.decode_parms.push_back(DecodeParms::from_dictionary(*one, resolver));
    } else if (const Array* many = parms->as_array()) {
      list.decode_parms = collect_decode_parms(*many, resolver);
    } else {
      // This only warns: the list of parameters stays empty and reading goes on.
      support::log_warn("pdfkiln::cos::stream", "expected /DecodeParms to be an array or dictionary, found {}",
                        parms->text());
    }
  }
  if (const Object* filter = dictionary.get("Filter")) {
    // /Filter may itself be a reference to an array, so it is resolved before its kind is checked.
    // A failure to resolve fails the whole list.
    Object resolved = TRY(resolver.resolve(*filter));
    if (Array* filters = resolved.as_array()) {
      list.filters.reserve(filters->size());
      // Each element is resolved too, so add_filter_stage sees a name rather than a reference.
      for (Object& element : *filters) list.filters.push_back(TRY(resolver.resolve(std::move(element))));
    } else {
      // A single filter becomes a list of one.
      list.filters.push_back(std::move(resolved));
    }
  }
  return list;
}

}  // namespace pdfkiln::cos
