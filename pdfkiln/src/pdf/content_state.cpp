#include "pdfkiln/src/pdf/content_state.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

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
  ContentScanner(std::span<const std::uint8_t> content, OpenContentState state) : content_(content), state_(state) {}

  OpenContentState scan() {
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
    return state_;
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

  void operate(std::string_view op) {
    if (op == "q") {
      ++state_.saved_states;
    } else if (op == "Q") {
      if (state_.saved_states > 0) --state_.saved_states;
    } else if (op == "BT") {
      state_.in_text_object = true;
    } else if (op == "ET") {
      state_.in_text_object = false;
    } else if (op == "BMC" || op == "BDC") {
      ++state_.marked_sections;
    } else if (op == "EMC") {
      if (state_.marked_sections > 0) --state_.marked_sections;
    } else if (op == "ID") {
      skip_inline_image_data();
    }
  }

  std::span<const std::uint8_t> content_;
  std::size_t at_ = 0;
  OpenContentState state_;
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

}  // namespace

OpenContentState scan_content(std::span<const std::uint8_t> content, OpenContentState before) {
  return ContentScanner(content, before).scan();
}

Result<OpenContentState> page_open_state(cos::Document& document, const PageStack& stack) {
  if (stack.empty()) return OpenContentState{};
  const cos::Object contents = TRY(document.resolve(page_attribute(stack, "Contents")));
  OpenContentState state;
  const auto scan_stream = [&](const cos::Object& object) {
    if (const cos::Stream* stream = object.as_stream()) state = scan_content(decoded_content(document, *stream), state);
  };
  const cos::Array* array = contents.as_array();
  if (array == nullptr) {
    scan_stream(contents);
    return state;
  }
  // An element that cannot be read is passed over as viewers pass over it.
  std::vector<cos::Object> streams;
  for (const cos::Object& element : *array) {
    auto resolved = document.resolve(element);
    if (resolved.ok()) streams.push_back(std::move(resolved).value());
  }
  for (const cos::Object& object : streams) scan_stream(object);
  return state;
}

Result<void> write_closing_operators(const OpenContentState& open, ByteSink& sink) {
  if (open.in_text_object) TRY(sink.write("ET\n"));
  for (std::uint64_t i = 0; i < open.marked_sections; ++i) TRY(sink.write("EMC\n"));
  for (std::uint64_t i = 0; i < open.saved_states; ++i) TRY(sink.write("Q\n"));
  return {};
}

}  // namespace pdfkiln::pdf
