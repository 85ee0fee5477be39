#pragma once

// The one place where a failure becomes words for the user: what happened to the
// document and what to do, with the technical text after them in brackets.

#include <exception>
#include <optional>
#include <string>

namespace deskmill {

// "Its disk is full. Free some space on it, then try again. (save_changes() /
// write_changes / No space left on device (os error 28))". A failure the program
// already words for the user comes back as it is.
std::string PlainFailure(const std::exception& failure);

// The same for whatever reached a place that catches everything (the window's event loop,
// a worker's last catch): nothing for the user's cancel, which is no failure.
std::optional<std::string> PlainEscapedFailure(const std::exception_ptr& escaped);

}  // namespace deskmill
