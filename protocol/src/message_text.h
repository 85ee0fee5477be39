#pragma once

#include <google/protobuf/message.h>

#include <string>

namespace protocol {

// The protobuf text format on one line, without a trailing blank: the display text of
// an Error ("error_code: UnknownFileFormat notes { key: \"uri\" value: \"/x\" }").
// Fields at their default are left out, as on the wire.
std::string one_line_text_format(const google::protobuf::Message& message);

// The form in which requests and replies appear in the trace lines and in debug
// output, built by reflection: every declared field in schema order, a oneof as one
// entry named after it holding the variant and its message, "None" for absence:
//   RequestWrapper { id: "7", uri: "/nbl/save", request: Save(SaveRequest { file_path: None }) }
std::string message_text(const google::protobuf::Message& message);

}  // namespace protocol
