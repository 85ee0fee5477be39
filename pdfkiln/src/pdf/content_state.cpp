#include "pdfkiln/src/limits.h"
#include "pdfkiln/src/pdf/content_state.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/parsestate.h"
#include "pdfkiln/src/pdf/content_ahead.h"
#include "pdfkiln/src/pdf/content_raw.h"
#include "pdfkiln/src/pdferror.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kContentStateTarget = "pdfkiln::pdf";

// Hands the content to whoever reads it: decoded data lives in the decoder's buffers
// or the chain's, only as long as the call.
using ContentUse = std::function<void(std::span<const std::uint8_t>)>;

// What the chain of stages decodes of `raw`, read as far as it goes; whether that is
// its end. Flate data cut short is not: viewers stop drawing the page there.
bool use_by_chain(const cos::FilterList& filters, Reader& raw, const ContentUse& use) {
  cos::DecodedBytes decoded;
  const Result<void> outcome = cos::decode_stream(
      filters, raw,
      [&](Reader& data) -> Result<void> {
        decoded = cos::read_until_failure(data);
        return {};
      },
      limits::kMaxDecodedSize, cos::CutFlateData::Fails);
  const bool whole = outcome.ok() && !decoded.failure;
  if (!whole)
    support::log_warn(kContentStateTarget, "page content read only in part: {}",
                      outcome.ok() ? decoded.failure->text() : outcome.error().text());
  use(decoded.data);
  return whole;
}

// Raw data in memory is decoded whole where the whole decoder takes it, else (and
// always where it is damaged) by the chain, which says how far it got.
bool use_raw(const cos::FilterList& filters, std::span<const std::uint8_t> raw, cos::WholeDecoder& decoder,
             const ContentUse& use) {
  if (const auto whole = decoder.decode(filters, raw, limits::kMaxDecodedSize)) {
    use(*whole);
    return true;
  }
  SliceReader slice(raw);
  return use_by_chain(filters, slice, use);
}

// The stream's content, decoded as far as it can be (nothing where it cannot be read);
// whether it was read to its end.
bool use_stream_content(cos::Document& document, const cos::Stream& stream, cos::WholeDecoder& decoder,
                        const ContentUse& use) {
  // The keys that the decode reads are resolved first: the file is lent to the decode
  // alone and cannot look up objects meanwhile. Nearly every content stream gives them
  // directly, and then its own dictionary serves as it is, without a copy.
  const bool any_reference = !decode_keys_direct(stream);
  cos::Dictionary resolved_keys;
  if (any_reference) {
    for (const char* key : kDecodeKeys) {
      if (const cos::Object* value = stream.dictionary.get(key)) {
        auto resolved = document.resolve(*value);
        if (resolved.ok()) resolved_keys.insert(cos::Name(key), std::move(resolved).value());
      }
    }
  }
  const cos::Dictionary& keys = any_reference ? resolved_keys : stream.dictionary;
  cos::NullResolver no_lookups;
  const std::uint64_t length = cos::stream_length(keys, no_lookups);
  bool used = false;
  const auto once = [&](std::span<const std::uint8_t> content) {
    used = true;
    use(content);
  };
  const auto outcome = [&]() -> Result<bool> {
    const cos::FilterList filters = TRY(cos::read_filter_list(keys, no_lookups));
    if (const auto* memory = std::get_if<cos::InMemory>(&stream.source)) {
      const std::span<const std::uint8_t> held(memory->bytes);
      return use_raw(filters, held.first(std::min<std::uint64_t>(length, held.size())), decoder, once);
    }
    if (const auto raw = read_whole_raw(document, stream, length, decoder)) return use_raw(filters, *raw, decoder, once);
    // Too long to read whole, or read again by the chain, which keeps what came before
    // a failure.
    if (!document.file_box().is_full()) return false;
    cos::ReadWriteSeekBox::ReadLoan loan(document.file_box(), "page_open_state");
    cos::StreamWindow window = TRY(cos::StreamWindow::open(stream.source, &loan.reader(), length));
    return use_by_chain(filters, window, once);
  }();
  if (!outcome.ok())
    support::log_warn(kContentStateTarget, "page content read only in part: {}", outcome.error().text());
  if (!used) use({});
  return outcome.ok() && outcome.value();
}

// The effect of the stream's content.
ContentEffect stream_effect(cos::Document& document, const cos::Stream& stream, cos::WholeDecoder& decoder) {
  ContentEffect effect;
  const bool whole = use_stream_content(document, stream, decoder,
                                        [&](std::span<const std::uint8_t> content) { effect = content_effect(content); });
  effect.cut_short = !whole;
  return effect;
}

// The effect recorded for the reference `element`, if it is one already read.
const ContentEffect* known_effect(const ContentEffects& known, const cos::Object& element) {
  const auto id = element.as_ref();
  if (!id) return nullptr;
  const auto found = known.by_stream.find(*id);
  return found == known.by_stream.end() ? nullptr : &found->second;
}

// The effect of `resolved` when it is a stream, recorded under `element` when that is
// a reference; none for anything else.
std::optional<ContentEffect> read_effect(cos::Document& document, const cos::Object& element,
                                         const cos::Object& resolved, ContentEffects& known) {
  const cos::Stream* stream = resolved.as_stream();
  if (stream == nullptr) return std::nullopt;
  const auto id = element.as_ref();
  std::optional<ContentEffect> effect = id && known.ahead ? known.ahead->take(document, *id) : std::nullopt;
  if (!effect) effect = stream_effect(document, *stream, known.decoder);
  if (id) known.by_stream.emplace(*id, *effect);
  return effect;
}

// Viewers read the streams after one that ends inside an object as its continuation:
// the streams from `first` on as one piece, each on a line of its own as mupdf reads them.
ContentEffect joined_effect(cos::Document& document, const cos::Array& streams, std::size_t first,
                            cos::WholeDecoder& decoder) {
  cos::Bytes joined;
  bool whole = true;
  for (std::size_t i = first; i < streams.size(); ++i) {
    const auto resolved = document.resolve(streams[i]);
    if (!resolved.ok() || resolved.value().as_stream() == nullptr) continue;
    whole &= use_stream_content(document, *resolved.value().as_stream(), decoder,
                                [&](std::span<const std::uint8_t> content) {
                                  joined.insert(joined.end(), content.begin(), content.end());
                                  joined.push_back('\n');
                                });
  }
  ContentEffect effect = content_effect(joined);
  effect.cut_short = !whole;
  return effect;
}

}  // namespace

ContentEffects::ContentEffects() = default;
ContentEffects::~ContentEffects() = default;

OpenContentState ContentEffect::after(const OpenContentState& before) const {
  const auto remaining = [](std::uint64_t open, std::uint64_t closed) { return open > closed ? open - closed : 0; };
  return OpenContentState{
      .saved_states = remaining(before.saved_states, saved_states_closed) + saved_states_opened,
      .in_text_object = in_text_object.value_or(before.in_text_object),
      .marked_sections = remaining(before.marked_sections, marked_sections_closed) + marked_sections_opened,
      .unfinished = before.unfinished.any() ? UnfinishedObject{.unclosable = true} : ends_inside,
      .cut_short = before.cut_short || cut_short,
  };
}

OpenContentState scan_content(std::span<const std::uint8_t> content, OpenContentState before) {
  return content_effect(content).after(before);
}

Result<OpenContentState> page_open_state(cos::Document& document, const PageStack& stack, ContentEffects& known) {
  if (stack.empty()) return OpenContentState{};
  const cos::Object contents = page_attribute(stack, "Contents");
  if (const ContentEffect* effect = known_effect(known, contents)) return effect->after({});
  const cos::Object resolved = TRY(document.resolve(contents));
  const cos::Array* array = resolved.as_array();
  if (array == nullptr) {
    const auto effect = read_effect(document, contents, resolved, known);
    return effect ? effect->after({}) : OpenContentState{};
  }
  // An element that cannot be read is passed over as viewers pass over it.
  OpenContentState state;
  for (std::size_t i = 0; i < array->size(); ++i) {
    const cos::Object& element = (*array)[i];
    std::optional<ContentEffect> effect;
    if (const ContentEffect* known_one = known_effect(known, element)) {
      effect = *known_one;
    } else if (const auto element_resolved = document.resolve(element); element_resolved.ok()) {
      effect = read_effect(document, element, element_resolved.value(), known);
    }
    if (!effect) continue;
    if (effect->ends_inside.any() && i + 1 < array->size())
      return joined_effect(document, *array, i, known.decoder).after(state);
    state = effect->after(state);
  }
  return state;
}

Result<void> write_closing_operators(const OpenContentState& open, ByteSink& sink) {
  const UnfinishedObject& object = open.unfinished;
  if (object.unclosable) return PdfError::unimplemented("page content that ends inside an object that cannot be ended for every reader");
  if (object.any()) {
    // A backslash before a line end escapes the line end alone.
    if (object.after_backslash) TRY(sink.write("\n"));
    for (std::uint64_t i = 0; i < object.string_depth; ++i) TRY(sink.write(")"));
    if (object.hex_string) TRY(sink.write(">"));
    if (object.in_array) TRY(sink.write("]"));
    TRY(sink.write("\n"));
  }
  if (open.in_text_object) TRY(sink.write("ET\n"));
  for (std::uint64_t i = 0; i < open.marked_sections; ++i) TRY(sink.write("EMC\n"));
  for (std::uint64_t i = 0; i < open.saved_states; ++i) TRY(sink.write("Q\n"));
  return {};
}

}  // namespace pdfkiln::pdf
