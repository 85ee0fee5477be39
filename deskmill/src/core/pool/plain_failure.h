#pragma once

// The one place where a failure becomes words for the user: what happened to the
// document and what to do, with the technical text after them in brackets.

#include <exception>
#include <string>

namespace deskmill {

// "Its disk is full. Free some space on it, then try again. (save_changes() /
// write_changes / No space left on device (os error 28))". A failure the program
// already words for the user comes back as it is.
std::string PlainFailure(const std::exception& failure);

}  // namespace deskmill
