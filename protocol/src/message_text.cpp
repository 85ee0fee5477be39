/*
 * Renders protobuf messages as text by reflection. message_text walks every declared field in
 * schema order, sends repeated fields through repeated_text, others through singular_text and each
 * real oneof through oneof_text, and recurses into nested messages. Strings are quoted with
 * escapes, floats always show a decimal point, enums print their names or numbers, and absent
 * messages or oneofs print None. one_line_text_format instead hands the message to the library's
 * TextFormat printer in single-line mode.
 */
#include "protocol/src/message_text.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>

#include <cctype>
#include <cmath>
#include <vector>

#include "support/src/number_text.h"
#include "support/src/text_encoding.h"

namespace protocol {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::OneofDescriptor;
using google::protobuf::Reflection;

// Shown for an unset message field and for an unset oneof.
constexpr std::string_view kAbsent = "None";

std::string quoted(std::string_view utf8) {
  std::string out = "\"";
  for (const char32_t c : support::utf8_to_code_points(utf8)) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        // C0 and C1 controls and DEL cannot be read in a log line.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
          out += support::code_point_to_utf8(c);
    }
  }
  out += '"';
  return out;
}

// shortest_decimal can give 3 for 3.0f; appending .0 makes it read as a float, while inf and nan
// are left as produced.
std::string float_text(float value) {
  std::string text = support::shortest_decimal(value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

// "stamp_specs" -> "StampSpecs": how a oneof member shows as the variant it holds.
std::string variant_name(std::string_view field_name) {
  std::string out;
  bool upper = true;
  for (const char c : field_name) {
    // Runs of underscores produce a single capital, and all other letters keep their case.
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string enum_text(const FieldDescriptor& field, int number) {
  const auto* value = field.enum_type()->FindValueByNumber(number);
  // A number with no named value prints as plain digits.
  return value != nullptr ? value->name() : std::to_string(number);
}

std::string singular_text(const Message& message, const FieldDescriptor& field) {
  const Reflection& reflection = *message.GetReflection();
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      return quoted(reflection.GetString(message, &field));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(reflection.GetUInt32(message, &field));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return float_text(reflection.GetFloat(message, &field));
    case FieldDescriptor::CPPTYPE_BOOL:
      return reflection.GetBool(message, &field) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM:
      return enum_text(field, reflection.GetEnumValue(message, &field));
    case FieldDescriptor::CPPTYPE_MESSAGE:
      // An unset submessage prints None rather than a default-filled message, while scalars print
      // their value even when it is the default.
      if (!reflection.HasField(message, &field)) return std::string(kAbsent);
      return message_text(reflection.GetMessage(message, &field));
    default:
      // The schema declares no other scalar types.
      return "?";
  }
}

// Mirrors singular_text for one element of a repeated field; elements have no presence, so message
// elements always recurse.
std::string element_text(const Message& message, const FieldDescriptor& field, int index) {
  const Reflection& reflection = *message.GetReflection();
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      return quoted(reflection.GetRepeatedString(message, &field, index));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(reflection.GetRepeatedUInt32(message, &field, index));
    case FieldDescriptor::CPPTYPE_FLOAT:
      return float_text(reflection.GetRepeatedFloat(message, &field, index));
    case FieldDescriptor::CPPTYPE_BOOL:
      return reflection.GetRepeatedBool(message, &field, index) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM:
      return enum_text(field, reflection.GetRepeatedEnumValue(message, &field, index));
    case FieldDescriptor::CPPTYPE_MESSAGE:
      return message_text(reflection.GetRepeatedMessage(message, &field, index));
    default:
      return "?";
  }
}

std::string repeated_text(const Message& message, const FieldDescriptor& field) {
  const Reflection& reflection = *message.GetReflection();
  const int size = reflection.FieldSize(message, &field);
  std::string out;
  // A map is a repeated field of entry messages with key and value fields; each entry prints as
  // key: value inside braces, e.g. {1: "a", 2: "b"}, in the order reflection returns them.
  if (field.is_map()) {
    const FieldDescriptor& key = *field.message_type()->map_key();
    const FieldDescriptor& value = *field.message_type()->map_value();
    out += '{';
    for (int i = 0; i < size; ++i) {
      const Message& entry = reflection.GetRepeatedMessage(message, &field, i);
      if (i > 0) out += ", ";
      out += singular_text(entry, key) + ": " + singular_text(entry, value);
    }
    out += '}';
    return out;
  }
  // Other repeated fields print as [x, y]; an empty one gives [].
  out += '[';
  for (int i = 0; i < size; ++i) {
    if (i > 0) out += ", ";
    out += element_text(message, field, i);
  }
  out += ']';
  return out;
}

std::string oneof_text(const Message& message, const OneofDescriptor& oneof) {
  const FieldDescriptor* set = message.GetReflection()->GetOneofFieldDescriptor(message, &oneof);
  if (set == nullptr) return std::string(kAbsent);
  // Only the member that is set is shown, as its variant name with the value in parentheses.
  return variant_name(set->name()) + "(" + singular_text(message, *set) + ")";
}

}  // namespace

std::string one_line_text_format(const Message& message) {
  google::protobuf::TextFormat::Printer printer;
  // Single-line mode leaves a space after the last field, which is trimmed below; UTF-8 escaping
  // keeps non-ASCII text readable instead of octal bytes.
  printer.SetSingleLineMode(true);
  printer.SetUseUtf8StringEscaping(true);
  std::string text;
  printer.PrintToString(message, &text);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string message_text(const Message& message) {
  const Descriptor& descriptor = *message.GetDescriptor();
  std::vector<std::string> entries;
  for (int i = 0; i < descriptor.field_count(); ++i) {
    const FieldDescriptor& field = *descriptor.field(i);
    // Members of real oneofs are skipped here and shown once under their oneof's name below;
    // proto3 optional fields sit in synthetic oneofs, so they stay here as ordinary fields.
    if (field.real_containing_oneof() != nullptr) continue;
    entries.push_back(field.name() + ": " +
                      (field.is_repeated() ? repeated_text(message, field)
                                           : singular_text(message, field)));
  }
  // Real oneofs come first; synthetic ones (proto3 optional) would follow them.
  for (int i = 0; i < descriptor.real_oneof_decl_count(); ++i) {
    const OneofDescriptor& oneof = *descriptor.oneof_decl(i);
    entries.push_back(oneof.name() + ": " + oneof_text(message, oneof));
  }
  // Without this, an empty field list would print as Name {  } with two spaces.
  if (entries.empty()) return descriptor.name() + " { }";
  // In fmt, {{ and }} are literal braces, so the entries a: 1 and b: 2 give Name { a: 1, b: 2 }.
  return fmt::format("{} {{ {} }}", descriptor.name(), fmt::join(entries, ", "));
}

}  // namespace protocol
