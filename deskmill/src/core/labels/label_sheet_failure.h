#pragma once

#include <exception>
#include <string>

namespace deskmill {

// Why the label sheet at `utf8_output_path` could not be written, in words a user can
// act on: the PDF writer's own texts speak of streams and name only the file that was
// never made.
std::string LabelSheetFailureText(const std::exception& failure, const std::string& utf8_output_path);

}  // namespace deskmill
