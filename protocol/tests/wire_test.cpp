// The wire form that the desktop application exchanges with the server, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "protocol/src/bindings.h"
#include "protocol/src/message_text.h"
#include "protocol/src/protobuf_log.h"
#include "support/src/log.h"

namespace {

using google::protobuf::Message;

// Builds a byte string from ints so that cases can list bytes, those above 127 included; each
// value is narrowed to one char.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

// Shows bytes as upper-case hex pairs separated by spaces, so {0x0A, 0x00} gives "0A 00", and a
// failing EXPECT_EQ points at the differing byte.
std::string hex(const std::string& data) {
  std::string out;
  for (const unsigned char c : data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

numbrell::OsString os_string_of_units(std::initializer_list<std::uint32_t> units) {
  numbrell::OsString s;
  for (const auto u : units) s.add_chars(u);
  return s;
}

// location is cast from int so that cases can use numbers with no enumerator, such as 7 and -1.
numbrell::StampSpec stamp_spec(std::string text, int location, float size) {
  numbrell::StampSpec spec;
  spec.set_text(std::move(text));
  spec.set_location(static_cast<numbrell::Location>(location));
  spec.set_font_size_in_points(size);
  return spec;
}

// make builds a fresh message for each case, and the Message pointer lets one loop serialize and
// parse every type.
struct EncodeCase {
  std::string name;
  std::function<std::unique_ptr<Message>()> make;
  std::string wire;
};

// Each message encodes to exactly these bytes, and the bytes decode to an equal message.
TEST(Wire, EncodesAndDecodesExactly) {
  // Tags are field number << 3 | wire type: 0x08 is field 1 as a varint, 0x0A field 1
  // length-delimited, 0x1D field 3 as fixed32. 233 takes two varint bytes: its low seven bits 0x69
  // with the continuation bit give 0xE9, and the remaining 1 follows. -1 as an enum is
  // sign-extended to 64 bits, hence ten bytes.
  const std::vector<EncodeCase> cases = {
      {"path C: is written unpacked",
       [] { return std::make_unique<numbrell::OsString>(os_string_of_units({67, 58})); },
       bytes({0x08, 0x43, 0x08, 0x3A})},
      {"empty path writes nothing", [] { return std::make_unique<numbrell::OsString>(); }, ""},
      {"code unit 233 takes a two-byte varint",
       [] { return std::make_unique<numbrell::OsString>(os_string_of_units({233})); },
       bytes({0x08, 0xE9, 0x01})},
      {"absent file_path writes nothing",
       [] { return std::make_unique<numbrell::CountPagesRequest>(); }, ""},
      {"present empty file_path is written",
       [] {
         // mutable_file_path marks the field present, so the empty OsString is written as 0A 00,
         // unlike the absent case just above.
         auto request = std::make_unique<numbrell::CountPagesRequest>();
         request->mutable_file_path();
         return request;
       },
       bytes({0x0A, 0x00})},
      {"stamp spec",
       [] { return std::make_unique<numbrell::StampSpec>(stamp_spec("A", numbrell::TopLeft, 12)); },
       bytes({0x0A, 0x01, 0x41, 0x10, 0x01, 0x1D, 0x00, 0x00, 0x40, 0x41})},
      {"location 7 is kept",
       [] { return std::make_unique<numbrell::StampSpec>(stamp_spec("", 7, 0)); },
       bytes({0x10, 0x07})},
      {"location -1 takes ten bytes",
       [] { return std::make_unique<numbrell::StampSpec>(stamp_spec("", -1, 0)); },
       bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"empty save member is still written",
       [] {
         // A set oneof member is written even when empty: 32 is field 6 length-delimited, followed
         // by a zero length.
         auto response = std::make_unique<numbrell::ResponseWrapper>();
         response->set_request_id("x");
         response->mutable_save();
         return response;
       },
       bytes({0x0A, 0x01, 0x78, 0x32, 0x00})},
      {"Corrupt without notes encodes to nothing",
       [] { return std::make_unique<numbrell::Error>(); }, ""},
      {"Corrupt as the error member",
       [] {
         // An Error with the default code and no notes encodes to nothing on its own, but as the
         // selected member it still writes its tag and a zero length, 12 00.
         auto response = std::make_unique<numbrell::ResponseWrapper>();
         response->mutable_error();
         return response;
       },
       bytes({0x12, 0x00})},
      {"NoPendingSave reply",
       [] {
         auto response = std::make_unique<numbrell::ResponseWrapper>();
         response->set_request_id("7");
         response->mutable_error()->set_error_code(numbrell::NoPendingSave);
         return response;
       },
       bytes({0x0A, 0x01, 0x37, 0x12, 0x02, 0x08, 0x0B})},
      {"a note with an empty value keeps its value field",
       [] {
         // Inside the map entry, the value field is written even though it is empty, hence the
         // trailing 12 00.
         auto error = std::make_unique<numbrell::Error>();
         (*error->mutable_notes())["message"] = "";
         return error;
       },
       bytes({0x12, 0x0B, 0x0A, 0x07, 'm', 'e', 's', 's', 'a', 'g', 'e', 0x12, 0x00})},
      {"map entry with an OsString value",
       [] {
         // The entry nests: its length 0x0F covers the key field (0A 09 and nine bytes, 11 in all)
         // and the value field 12 02, which wraps OsString's 08 41 (4 bytes).
         auto request = std::make_unique<numbrell::InitializeFontsRequest>();
         (*request->mutable_ttf_path())["Helvetica"] = os_string_of_units({'A'});
         return request;
       },
       bytes({0x12, 0x0F, 0x0A, 0x09, 'H', 'e', 'l', 'v', 'e', 't', 'i', 'c', 'a', 0x12, 0x02, 0x08,
              0x41})},
      {"NaN size is written",
       [] {
         // NaN is not zero, so the field is written as the float's four bits in little-endian
         // order after tag 1D.
         return std::make_unique<numbrell::StampSpec>(
             stamp_spec("", 0, std::numeric_limits<float>::quiet_NaN()));
       },
       bytes({0x1D, 0x00, 0x00, 0xC0, 0x7F})},
  };
  // Each case is checked four ways: the exact encoding, a successful parse, re-encoding to the
  // same bytes, and the same readable text as the original, which compares the contents field by
  // field.
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Message> message = c.make();
    EXPECT_EQ(hex(message->SerializeAsString()), hex(c.wire));
    // New() gives an empty message of the same concrete type, so one loop decodes every type.
    std::unique_ptr<Message> decoded(message->New());
    ASSERT_TRUE(decoded->ParseFromString(c.wire));
    EXPECT_EQ(hex(decoded->SerializeAsString()), hex(c.wire));
    EXPECT_EQ(protocol::message_text(*decoded), protocol::message_text(*message));
  }
}

std::vector<std::uint32_t> units_of(const numbrell::OsString& s) {
  return {s.chars().begin(), s.chars().end()};
}

// What the desktop application writes, and mixes of both forms, read the same.
TEST(Wire, ReadsPackedAndUnpackedPaths) {
  // The packed form puts both units after one tag with a length of 2. The parser reads packed,
  // unpacked and mixed encodings of the repeated field into the same list.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"unpacked", bytes({0x08, 0x43, 0x08, 0x3A})},
      {"packed", bytes({0x0A, 0x02, 0x43, 0x3A})},
      {"packed then unpacked", bytes({0x0A, 0x01, 0x43, 0x08, 0x3A})},
  };
  for (const auto& [name, wire] : cases) {
    SCOPED_TRACE(name);
    numbrell::OsString decoded;
    ASSERT_TRUE(decoded.ParseFromString(wire));
    EXPECT_EQ(units_of(decoded), (std::vector<std::uint32_t>{67, 58}));
  }
}

TEST(Wire, DecodingRules) {
  numbrell::RequestWrapper two_members;
  // Two oneof members arrive, field 5 (2A) and then field 4 (22); the later one replaces the
  // earlier, so the case is kUndo.
  ASSERT_TRUE(two_members.ParseFromString(bytes({0x2A, 0x00, 0x22, 0x00})));
  EXPECT_EQ(two_members.request_case(), numbrell::RequestWrapper::kUndo);

  numbrell::Error repeated_key;
  // The key "k" arrives twice, and the later value wins, leaving a single entry.
  ASSERT_TRUE(repeated_key.ParseFromString(bytes({0x12, 0x08, 0x0A, 0x01, 'k', 0x12, 0x03, 'o', 'l', 'd',
                                                  0x12, 0x08, 0x0A, 0x01, 'k', 0x12, 0x03, 'n', 'e', 'w'})));
  ASSERT_EQ(repeated_key.notes().size(), 1u);
  EXPECT_EQ(repeated_key.notes().at("k"), "new");

  numbrell::Error entry_without_value;
  // An entry with no value field reads as the empty string.
  ASSERT_TRUE(entry_without_value.ParseFromString(bytes({0x12, 0x03, 0x0A, 0x01, 'k'})));
  EXPECT_EQ(entry_without_value.notes().at("k"), "");

  numbrell::StampSpec unknown_number;
  // Field 9 (tag 48) is unknown, so it is kept and written again after the known fields, which
  // reorders the bytes.
  ASSERT_TRUE(unknown_number.ParseFromString(bytes({0x48, 0x05, 0x28, 0x01})));
  EXPECT_TRUE(unknown_number.dodge());
  EXPECT_EQ(hex(unknown_number.SerializeAsString()), "28 01 48 05");  // unknown fields last

  numbrell::StampSpec wrong_wire_type;
  // Field 2 arrives length-delimited where location is a varint, so the field is kept as unknown
  // and re-written as it came. location stays at its default, which the test expects to be
  // BottomCenter.
  ASSERT_TRUE(wrong_wire_type.ParseFromString(bytes({0x12, 0x01, 0x05})));
  EXPECT_EQ(wrong_wire_type.location(), numbrell::BottomCenter);
  EXPECT_EQ(hex(wrong_wire_type.SerializeAsString()), "12 01 05");

  numbrell::RequestWrapper unset;
  // Reading through unset sub-messages yields default instances with empty contents, and
  // has_file_path stays false.
  EXPECT_EQ(unset.stamp().file_path().chars_size(), 0);
  EXPECT_FALSE(unset.stamp().has_file_path());
  EXPECT_EQ(unset.stamp().stamp_specs_size(), 0);
  EXPECT_EQ(unset.stamp().font(), "");
}

// A float equal to zero but negative is written by protobuf 3.21, which compares the
// bits rather than the value; it reads back as -0, equal to the +0 of a missing field.
// No message that the server writes holds a float, so its replies are unaffected.
TEST(Wire, NegativeZeroFloatIsWrittenByThisProtobuf) {
  const numbrell::StampSpec spec = stamp_spec("", 0, -0.0f);
  // 80 in the last byte is the float's sign bit, so negative zero is written where +0 would not
  // be.
  EXPECT_EQ(hex(spec.SerializeAsString()), "1D 00 00 00 80");
  numbrell::StampSpec decoded;
  ASSERT_TRUE(decoded.ParseFromString(spec.SerializeAsString()));
  // -0 compares equal to 0, so only signbit tells the two apart.
  EXPECT_EQ(decoded.font_size_in_points(), 0.0f);
  EXPECT_TRUE(std::signbit(decoded.font_size_in_points()));
}

TEST(Wire, RejectsMalformedInput) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"varint cut off", bytes({0x08, 0x80})},
      {"length past the end", bytes({0x0A, 0x05, 'a'})},
      {"field number 0", bytes({0x00, 0x01})},
      {"wire type 6", bytes({0x0E, 0x01})},
      {"wire type 7", bytes({0x0F, 0x01})},
      {"sub-message past its end", bytes({0x2A, 0x02, 0x0A, 0x05, 0x08})},
      {"string not UTF-8", bytes({0x12, 0x02, 0xC3, 0x28})},
  };
  // Routes protobuf's own reports, such as the one for the string that is not UTF-8, to the logger
  // instead of standard error.
  protocol::route_protobuf_logs();
  for (const auto& [name, wire] : cases) {
    SCOPED_TRACE(name);
    numbrell::RequestWrapper decoded;
    EXPECT_FALSE(decoded.ParseFromString(wire));
  }
}

// protobuf reports a string that is not UTF-8 itself; that report goes to our log.
TEST(Wire, ProtobufDiagnosticsGoToTheLogger) {
  protocol::route_protobuf_logs();
  support::LogCapture capture;
  // Standard error is captured to show that nothing reaches it.
  testing::internal::CaptureStderr();
  numbrell::RequestWrapper decoded;
  EXPECT_FALSE(decoded.ParseFromString(bytes({0x12, 0x02, 0xC3, 0x28})));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].target, "protobuf");
  // The report names the field: RequestWrapper.uri, field 2 (tag 12), whose bytes C3 28 are not
  // UTF-8.
  EXPECT_NE(capture.records()[0].text.find("numbrell.RequestWrapper.uri"), std::string::npos);
}

}  // namespace
