// Text and debug forms of PDF values, for log lines and error texts only.
#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/render.h"
#include "support/src/text_encoding.h"

namespace pdfkiln::cos {
namespace {

// Writes the bytes as decimal values; for example, bytes 1 and 255 give "[1, 255]".
std::string byte_list(const Bytes& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(bytes[i]);
  }
  return out + "]";
}

std::string debug_number(const Number& n) {
  // Debug output of a number always shows a fractional part, as 3.0.
  std::string text = n.text();
  // A text that holds any of the characters . n a i f is kept as it is; so "2.5" stays, and "3"
  // becomes "3.0".
  if (text.find_first_of(".naif") == std::string::npos) text += ".0";
  return text;
}

template <class Rendered>
std::string latin1_of(Rendered&& render) {
  VectorSink sink;
  (void)render(sink);
  // The rendered bytes are read as Latin-1, so any byte gives valid UTF-8 text.
  return support::latin1_to_utf8(sink.bytes());
}

}  // namespace

std::string Array::text() const {
  return latin1_of([&](ByteSink& sink) { return render_array(*this, sink, 0); });
}

std::string Dictionary::text() const {
  return latin1_of([&](ByteSink& sink) { return render_dictionary(*this, sink, 0); });
}

// The stream's data is never shown; only its dictionary appears, with a placeholder body.
std::string Stream::text() const { return dictionary.text() + "\nstream\nyadayada\nendstream"; }

std::string Object::text() const {
  // Streams are handled before render_object, so their data is not rendered into log text.
  if (const Stream* stream = as_stream()) return stream->text();
  return latin1_of([&](ByteSink& sink) { return render_object(*this, sink, 0); });
}

std::string Array::debug() const {
  std::string out = "Array([";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) out += ", ";
    out += items_[i].debug();
  }
  return out + "])";
}

std::string Dictionary::debug() const {
  std::string out = "Dictionary({";
  bool first = true;
  for (const auto& [key, value] : entries_) {
    if (!first) out += ", ";
    first = false;
    out += key.debug() + ": " + value.debug();
  }
  return out + "})";
}

std::string Stream::debug() const {
  std::string source_text;
  if (const auto* memory = std::get_if<InMemory>(&source)) {
    source_text = "InMemory(ByteVec(" + byte_list(memory->bytes) + "))";
  } else {
    // A File source shows only its offset, while an InMemory source lists every byte.
    source_text = "File(" + std::to_string(std::get<FileSource>(source).offset) + ")";
  }
  return "Stream { dictionary: " + dictionary.debug() + ", source: " + source_text + " }";
}

std::string Object::debug() const {
  switch (kind()) {
    case Kind::Name:
      return "Name(" + as_name()->debug() + ")";
    case Kind::HexString:
      // The string's bytes are shown as decimal values, not as text.
      return "HexString(HexString(" + byte_list(*string_bytes()) + "))";
    case Kind::ParensString:
      return "ParensString(ParensString(" + byte_list(*string_bytes()) + "))";
    case Kind::Null:
      return "Null";
    case Kind::True:
      return "True";
    case Kind::False:
      return "False";
    case Kind::Number:
      return "Number(" + debug_number(*number()) + ")";
    case Kind::Array:
      return "Array(" + as_array()->debug() + ")";
    case Kind::Ref:
      return "Ref(" + as_ref()->debug() + ")";
    case Kind::Dictionary:
      return "Dictionary(" + as_dictionary()->debug() + ")";
    case Kind::Stream:
      return "Stream(" + as_stream()->debug() + ")";
  }
  // This is reached only for a kind that none of the cases match.
  return "Null";
}

}  // namespace pdfkiln::cos
