#include "pdfkiln/src/pdf/content_state.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/parsestate.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kTarget = "pdfkiln::pdf";

// The keys a stream's decode reads.
constexpr std::array<const char*, 3> kDecodeKeys = {"Length", "Filter", "DecodeParms"};

// Reads the content token by token and keeps count of what its operators open.
class ContentScanner {
 public:
  explicit ContentScanner(std::span<const std::uint8_t> content) : content_(content) {}

  ContentEffect scan() {
    while (at_ < content_.size()) {
      const std::uint8_t byte = content_[at_];
      if (is_pdf_whitespace(byte)) {
        ++at_;
      } else if (byte == '%') {
        skip_while([](std::uint8_t b) { return b != '\n' && b != '\r'; });
      } else if (byte == '(') {
        skip_literal_string();
      } else if (byte == '<') {
        ++at_;
        if (at_ < content_.size() && content_[at_] == '<') {
          ++at_;
        } else {
          skip_while([](std::uint8_t b) { return b != '>'; });
        }
      } else if (byte == '/') {
        ++at_;
        skip_while(is_pdf_regular);
      } else if (is_pdf_delimiter(byte)) {
        ++at_;
      } else {
        const std::size_t start = at_;
        skip_while(is_pdf_regular);
        operate(std::string_view(reinterpret_cast<const char*>(content_.data() + start), at_ - start));
      }
    }
    return effect_;
  }

 private:
  template <class Predicate>
  void skip_while(Predicate predicate) {
    while (at_ < content_.size() && predicate(content_[at_])) ++at_;
  }

  void skip_literal_string() {
    std::uint64_t depth = 0;
    for (; at_ < content_.size(); ++at_) {
      const std::uint8_t byte = content_[at_];
      if (byte == '\\') {
        ++at_;
      } else if (byte == '(') {
        ++depth;
      } else if (byte == ')' && --depth == 0) {
        ++at_;
        return;
      }
    }
  }

  // Inline image data runs from one white-space byte after "ID" to an "EI" standing
  // alone between white space (or the end).
  void skip_inline_image_data() {
    ++at_;
    for (; at_ + 1 < content_.size(); ++at_) {
      if (content_[at_] != 'E' || content_[at_ + 1] != 'I' || !is_pdf_whitespace(content_[at_ - 1])) continue;
      if (at_ + 2 == content_.size() || !is_pdf_regular(content_[at_ + 2])) {
        at_ += 2;
        return;
      }
    }
    at_ = content_.size();
  }

  // A closing operator ends what the stream itself opened, or else something from before.
  static void close(std::uint64_t& opened, std::uint64_t& closed) {
    if (opened > 0) {
      --opened;
    } else {
      ++closed;
    }
  }

  void operate(std::string_view op) {
    if (op == "q") {
      ++effect_.saved_states_opened;
    } else if (op == "Q") {
      close(effect_.saved_states_opened, effect_.saved_states_closed);
    } else if (op == "BT") {
      effect_.in_text_object = true;
    } else if (op == "ET") {
      effect_.in_text_object = false;
    } else if (op == "BMC" || op == "BDC") {
      ++effect_.marked_sections_opened;
    } else if (op == "EMC") {
      close(effect_.marked_sections_opened, effect_.marked_sections_closed);
    } else if (op == "ID") {
      skip_inline_image_data();
    }
  }

  std::span<const std::uint8_t> content_;
  std::size_t at_ = 0;
  ContentEffect effect_;
};

// The stream's decoded data, or what could be decoded of it before a failure.
cos::Bytes decoded_content(cos::Document& document, const cos::Stream& stream) {
  // The keys that the decode reads are resolved first: the file is lent to the decode
  // alone and cannot look up objects meanwhile. Nearly every content stream gives them
  // directly, and then its own dictionary serves as it is, without a copy.
  const bool any_reference = std::ranges::any_of(kDecodeKeys, [&](const char* key) {
    const cos::Object* value = stream.dictionary.get(key);
    return value != nullptr && value->is_ref();
  });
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
  cos::DecodedBytes decoded;
  const auto decode = [&](SeekReader* file) -> Result<void> {
    const cos::FilterList filters = TRY(cos::read_filter_list(keys, no_lookups));
    cos::StreamWindow window = TRY(cos::StreamWindow::open(stream.source, file, length));
    return cos::decode_stream(filters, window, [&](Reader& data) -> Result<void> {
      decoded = cos::read_until_failure(data);
      return {};
    });
  };
  Result<void> outcome;
  if (stream.in_memory()) {
    outcome = decode(nullptr);
  } else if (document.file_box().is_full()) {
    cos::ReadWriteSeekBox::ReadLoan loan(document.file_box(), "page_open_state");
    outcome = decode(&loan.reader());
  }
  if (!outcome.ok() || decoded.failure)
    support::log_warn(kTarget, "page content read only in part: {}",
                      outcome.ok() ? decoded.failure->text() : outcome.error().text());
  return std::move(decoded.data);
}

// The effect recorded for the reference `element`, if it is one already read.
const ContentEffect* known_effect(const ContentEffects& known, const cos::Object& element) {
  const auto id = element.as_ref();
  if (!id) return nullptr;
  const auto found = known.find(*id);
  return found == known.end() ? nullptr : &found->second;
}

// The effect of `resolved` when it is a stream, recorded under `element` when that is
// a reference; none for anything else.
std::optional<ContentEffect> read_effect(cos::Document& document, const cos::Object& element,
                                         const cos::Object& resolved, ContentEffects& known) {
  const cos::Stream* stream = resolved.as_stream();
  if (stream == nullptr) return std::nullopt;
  const ContentEffect effect = content_effect(decoded_content(document, *stream));
  if (const auto id = element.as_ref()) known.emplace(*id, effect);
  return effect;
}

}  // namespace

OpenContentState ContentEffect::after(const OpenContentState& before) const {
  const auto remaining = [](std::uint64_t open, std::uint64_t closed) { return open > closed ? open - closed : 0; };
  return OpenContentState{
      .saved_states = remaining(before.saved_states, saved_states_closed) + saved_states_opened,
      .in_text_object = in_text_object.value_or(before.in_text_object),
      .marked_sections = remaining(before.marked_sections, marked_sections_closed) + marked_sections_opened,
  };
}

ContentEffect content_effect(std::span<const std::uint8_t> content) { return ContentScanner(content).scan(); }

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
  for (const cos::Object& element : *array) {
    if (const ContentEffect* effect = known_effect(known, element)) {
      state = effect->after(state);
      continue;
    }
    const auto element_resolved = document.resolve(element);
    if (!element_resolved.ok()) continue;
    if (const auto effect = read_effect(document, element, element_resolved.value(), known))
      state = effect->after(state);
  }
  return state;
}

Result<void> write_closing_operators(const OpenContentState& open, ByteSink& sink) {
  if (open.in_text_object) TRY(sink.write("ET\n"));
  for (std::uint64_t i = 0; i < open.marked_sections; ++i) TRY(sink.write("EMC\n"));
  for (std::uint64_t i = 0; i < open.saved_states; ++i) TRY(sink.write("Q\n"));
  return {};
}

}  // namespace pdfkiln::pdf
