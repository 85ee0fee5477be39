/*
 * Tests message_text against exact strings. Unset sub-messages and oneofs print as None, set ones
 * as their type wrapped in the member's name, and unknown enum values as bare numbers. Floats
 * always show a fractional part and keep the sign of zero, strings are escaped, and maps print in
 * braces.
 */
#include "protocol/src/message_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/src/bindings.h"

namespace {

using protocol::message_text;

TEST(MessageText, RequestAndReplyOfASaveWithoutPendingSave) {
  numbrell::RequestWrapper request;
  request.set_id("7");
  request.set_uri("/nbl/save");
  // mutable_save selects an empty SaveRequest, which still prints as Save(...), and its unset
  // file_path shows as None rather than being left out.
  request.mutable_save();
  EXPECT_EQ(message_text(request),
            "RequestWrapper { id: \"7\", uri: \"/nbl/save\", request: Save(SaveRequest { file_path: None }) }");

  numbrell::ResponseWrapper reply;
  reply.set_request_id("7");
  // Only the code is set, and the empty notes map still prints as {}.
  reply.mutable_error()->set_error_code(numbrell::NoPendingSave);
  EXPECT_EQ(message_text(reply),
            "ResponseWrapper { request_id: \"7\", response: Error(Error { error_code: NoPendingSave, notes: {} }) }");

  // A default wrapper has no oneof member and shows response: None, while the empty request_id
  // still prints as "".
  EXPECT_EQ(message_text(numbrell::ResponseWrapper()), "ResponseWrapper { request_id: \"\", response: None }");
  numbrell::ResponseWrapper saved;
  saved.mutable_save();
  EXPECT_EQ(message_text(saved), "ResponseWrapper { request_id: \"\", response: Save(SaveResponse { }) }");
}

TEST(MessageText, EveryFieldKind) {
  numbrell::StampRequest stamp;
  stamp.mutable_file_path()->add_chars(67);
  stamp.mutable_file_path()->add_chars(58);
  auto* spec = stamp.add_stamp_specs();
  spec->set_text("a\"b\\c\td\re\nf");
  spec->set_text(spec->text() + std::string(1, '\0') + "\x01'é");
  spec->set_location(numbrell::TopLeft);
  spec->set_font_size_in_points(12);
  spec->set_distance_in_points(0.5f);
  spec->set_dodge(true);
  auto* odd = stamp.add_stamp_specs();
  // 7 has no enumerator, so the expected text prints the bare number.
  odd->set_location(static_cast<numbrell::Location>(7));
  // The expected text keeps the minus sign of -0.0, and a whole float prints with .0, as 12 shows
  // as 12.0.
  odd->set_font_size_in_points(-0.0f);
  odd->set_distance_in_points(std::numeric_limits<float>::quiet_NaN());
  stamp.set_font("Helvetica");
  EXPECT_EQ(message_text(stamp),
            "StampRequest { file_path: OsString { chars: [67, 58] }, stamp_specs: ["
            "StampSpec { text: \"a\\\"b\\\\c\\td\\re\\nf\\0\\u{1}'é\", location: TopLeft, "
            "font_size_in_points: 12.0, distance_in_points: 0.5, dodge: true }, "
            "StampSpec { text: \"\", location: 7, font_size_in_points: -0.0, distance_in_points: NaN, "
            "dodge: false }], page_labels: [], font: \"Helvetica\", tolk_bates_num_begin: \"\", "
            "tolk_bates_num_end: \"\" }");
}

TEST(MessageText, MapsAndNestedOneofs) {
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/initialize_fonts");
  (*request.mutable_initialize_fonts()->mutable_ttf_path())["Courier"].add_chars(65);
  EXPECT_EQ(message_text(request),
            "RequestWrapper { id: \"\", uri: \"/nbl/initialize_fonts\", request: InitializeFonts("
            "InitializeFontsRequest { ttc_path: [], ttf_path: {\"Courier\": OsString { chars: [65] }} }) }");
  // Selecting another oneof member replaces InitializeFonts, while uri, outside the oneof, keeps
  // its value.
  request.mutable_count_pages();
  EXPECT_EQ(message_text(request),
            "RequestWrapper { id: \"\", uri: \"/nbl/initialize_fonts\", request: CountPages("
            "CountPagesRequest { file_path: None }) }");
}

}  // namespace
