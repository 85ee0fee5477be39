#pragma once

// A server's answer that holds an Error becomes the desktop program's exception for it.

#include <string>

#include "pagemillcore/src/server/numbrell.pb.h"

namespace deskmill {

// The text alone when the error has no "message" note; else the text, "\r\n" and the note.
std::string NoteSuffix(const std::string& text, const numbrell::Error& error);

// Throws the exception for the response's Error; returns when it holds none, or an
// Error with a code this program does not know.
void MapServerError(const numbrell::ResponseWrapper& response);

}  // namespace deskmill
