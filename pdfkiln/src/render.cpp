#include "pdfkiln/src/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "pdfkiln/src/parsestate.h"

namespace pdfkiln {
namespace {

using cos::Object;

constexpr char kHexDigits[] = "0123456789abcdef";

// Blanks, controls, bytes outside ASCII, "#" and the delimiters would end or change a
// name. Looked up in a table: every byte of every name written is asked.
constexpr std::array<bool, 256> kNameEscapes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    table[b] = byte <= 0x20 || byte >= 0x7F || byte == '#' || is_pdf_delimiter(byte);
  }
  return table;
}();
constexpr auto name_byte_needs_escape = [](std::uint8_t b) { return kNameEscapes[b]; };

// "12 0 R", put together on the stack: a saved page holds several references, and
// strings made for each of them cost more than writing them.
IoResult<void> render_reference(cos::IndirectId id, ByteSink& sink) {
  std::array<char, 48> text;  // two 20-digit numbers, two spaces and the R
  char* end = std::to_chars(text.data(), text.data() + 20, id.object).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 20, id.generation).ptr;
  *end++ = ' ';
  *end++ = 'R';
  return sink.write(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

bool ends_with_delimiter(const Object& object) {
  switch (object.kind()) {
    case Object::Kind::HexString:
    case Object::Kind::ParensString:
    case Object::Kind::Array:
    case Object::Kind::Dictionary:
      return true;
    default:
      return false;
  }
}

// A name starts with "/" but ends in ordinary characters.
bool starts_with_delimiter(const Object& object) {
  return object.kind() == Object::Kind::Name || ends_with_delimiter(object);
}

}  // namespace

IoResult<void> ByteSink::write(std::string_view text) {
  return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

IoResult<void> VectorSink::write(std::span<const std::uint8_t> bytes) {
  // Most writes are a few bytes of syntax ("<<", " ", "R"), which pushing byte by byte
  // appends for less than the general insert costs.
  constexpr std::size_t kShortWrite = 8;
  if (bytes.size() <= kShortWrite) {
    for (const std::uint8_t byte : bytes) bytes_.push_back(byte);
  } else {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  return {};
}

// Writes the bytes, each one that needs_escape as escape(byte) gives it; the runs
// between escapes go to the sink whole rather than byte by byte.
template <class NeedsEscape, class Escape>
IoResult<void> write_escaped(std::span<const std::uint8_t> bytes, ByteSink& sink, NeedsEscape needs_escape,
                             Escape escape) {
  while (!bytes.empty()) {
    const auto special = std::find_if(bytes.begin(), bytes.end(), needs_escape);
    const std::size_t run = static_cast<std::size_t>(special - bytes.begin());
    if (run > 0) TRY(sink.write(bytes.first(run)));
    if (special == bytes.end()) break;
    TRY(escape(*special));
    bytes = bytes.subspan(run + 1);
  }
  return {};
}

IoResult<void> render_name(const cos::Name& name, ByteSink& sink) {
  // Nearly every name is short and needs no escape: it goes to the sink in one write
  // with its slash, rather than in two.
  constexpr std::size_t kWholeName = 64;
  const std::span<const std::uint8_t> bytes = name.as_bytes();
  if (bytes.size() < kWholeName && std::none_of(bytes.begin(), bytes.end(), name_byte_needs_escape)) {
    std::array<std::uint8_t, kWholeName> whole;
    whole[0] = '/';
    std::copy(bytes.begin(), bytes.end(), whole.begin() + 1);
    return sink.write(std::span<const std::uint8_t>(whole.data(), bytes.size() + 1));
  }
  TRY(sink.write("/"));
  return write_escaped(name.as_bytes(), sink, name_byte_needs_escape, [&](std::uint8_t b) {
    const char escape[3] = {'#', kHexDigits[b >> 4], kHexDigits[b & 0xF]};
    return sink.write(std::string_view(escape, 3));
  });
}

IoResult<void> render_literal_string(std::span<const std::uint8_t> bytes, ByteSink& sink) {
  TRY(sink.write("("));
  // A carriage return written as it is would be read back as a line feed (a string's
  // end of line counts as LF), so it goes as "\r".
  TRY(write_escaped(
      bytes, sink, [](std::uint8_t b) { return b == '(' || b == ')' || b == '\\' || b == '\r'; },
      [&](std::uint8_t b) -> IoResult<void> {
        const char escape[2] = {'\\', b == '\r' ? 'r' : static_cast<char>(b)};
        return sink.write(std::string_view(escape, 2));
      }));
  return sink.write(")");
}

IoResult<void> render_hex_string(std::span<const std::uint8_t> bytes, ByteSink& sink) {
  TRY(sink.write("<"));
  for (const std::uint8_t b : bytes) {
    const char pair[2] = {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
    TRY(sink.write(std::string_view(pair, 2)));
  }
  return sink.write(">");
}

IoResult<void> render_array(const cos::Array& array, ByteSink& sink, std::uint32_t depth) {
  TRY(sink.write("["));
  const Object* previous = nullptr;
  for (const Object& element : array) {
    if (previous != nullptr) {
      if (depth == 0) {
        TRY(sink.write("\n"));
      } else if (!ends_with_delimiter(*previous) && !starts_with_delimiter(element)) {
        TRY(sink.write(" "));
      }
    }
    TRY(render_object(element, sink, depth + 1));
    previous = &element;
  }
  return sink.write("]");
}

IoResult<void> render_dictionary(const cos::Dictionary& dict, ByteSink& sink, std::uint32_t depth) {
  TRY(sink.write("<<"));
  bool first = true;
  for (const auto& [key, value] : dict) {
    if (!first && depth == 0) TRY(sink.write("\n"));
    first = false;
    TRY(render_name(key, sink));
    if (!starts_with_delimiter(value)) TRY(sink.write(" "));
    TRY(render_object(value, sink, depth + 1));
  }
  return sink.write(">>");
}

IoResult<void> render_stream(const cos::Stream& stream, ByteSink& sink) {
  TRY(render_dictionary(stream.dictionary, sink, 0));
  const auto* memory = std::get_if<cos::InMemory>(&stream.source);
  if (memory == nullptr) return IoError::with_kind(IoKind::InvalidData, "cannot render file streams");
  TRY(sink.write("\nstream\n"));
  TRY(sink.write(memory->bytes));
  return sink.write("\nendstream");
}

IoResult<void> render_object(const Object& object, ByteSink& sink, std::uint32_t depth) {
  switch (object.kind()) {
    case Object::Kind::Name:
      return render_name(*object.as_name(), sink);
    case Object::Kind::HexString:
      return render_hex_string(*object.string_bytes(), sink);
    case Object::Kind::ParensString:
      return render_literal_string(*object.string_bytes(), sink);
    case Object::Kind::Null:
      return sink.write("null");
    case Object::Kind::True:
      return sink.write("true");
    case Object::Kind::False:
      return sink.write("false");
    case Object::Kind::Number:
      return sink.write(object.number()->text());
    case Object::Kind::Array:
      return render_array(*object.as_array(), sink, depth);
    case Object::Kind::Ref:
      return render_reference(*object.as_ref(), sink);
    case Object::Kind::Dictionary:
      return render_dictionary(*object.as_dictionary(), sink, depth);
    case Object::Kind::Stream:
      return render_stream(*object.as_stream(), sink);
  }
  return {};
}

std::vector<std::uint8_t> render_to_bytes(const Object& object) {
  VectorSink sink;
  (void)render_object(object, sink, 0);  // only a File stream can fail, after its dictionary
  return sink.take();
}

std::vector<std::uint8_t> render_to_bytes(const cos::Name& name) {
  VectorSink sink;
  (void)render_name(name, sink);
  return sink.take();
}

}  // namespace pdfkiln
