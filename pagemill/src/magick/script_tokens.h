#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/src/result.h"

namespace pagemill::magick {

// Splits an ImageMagick script into the argument vector that ImageMagick's own script
// reader would produce, so that ImageMagick 6, which has no script reader, can be given
// the same arguments on its command line:
// - blanks, tabs, carriage returns and line feeds separate tokens;
// - "#" where a token could start, and ":" or "@" at the start of a line, begin a
//   comment that runs to the end of the line;
// - single quotes keep everything literally; double quotes keep everything except that
//   \" and \\ collapse to " and \ and a backslash before a line feed removes both;
// - outside quotes a backslash takes the next character literally, and a backslash
//   before a line feed removes both;
// - quoted and unquoted pieces without blanks between them form one token, and ""
//   is an empty token.
// A quote left open at the end of the script is an error.
support::Result<std::vector<std::string>> tokenize_script(std::string_view script);

// The token written so that tokenize_script gives it back exactly.
std::string quote_script_token(std::string_view token);

}  // namespace pagemill::magick
