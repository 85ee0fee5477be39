#pragma once

// Why a label sheet could not be written, in words a user can act on: the PDF writer's
// own texts speak of streams and name only the file that was never made.

#include <exception>
#include <string>

#include "cosforge/src/errors.h"
#include "deskmill/src/core/app/exceptions.h"

namespace deskmill {

// A failure of the PDF writer while it wrote the sheet at a path, said for the user.
class LabelSheetError : public DesktopError<ErrorKind::kFile> {
 public:
  LabelSheetError(const Cos::TextException& failure, const std::string& utf8_output_path);
};

// The text that tells a failure of the sheet at `utf8_output_path`: a file that could not
// be made names the folder and what to do, every other failure says it itself.
std::string LabelSheetFailureText(const DesktopException& failure, const std::string& utf8_output_path);

// The same for a failure that is none of the desktop's (memory, a fault in the program),
// which ends the sheet's thread all the same.
std::string LabelSheetEscapedFailureText(const std::exception_ptr& escaped);

}  // namespace deskmill
