#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "protocol/src/bindings.h"

// Paths cross the pipe as OsString: one element per UTF-16 code unit, as Windows names
// them. A Linux path is bytes; it travels as the UTF-16 of its WTF-8 reading, so that
// a name holding a lone surrogate (which WTF-8 keeps as a three-byte sequence) makes
// the round trip unchanged. Bytes that are not WTF-8 cannot be expressed in UTF-16 and
// become U+FFFD: such a name is not found again under the path sent back.
namespace protocol {

numbrell::OsString os_string_from_path(const std::filesystem::path& path);

// Always present, even for the empty path, so that the field is written as an empty
// sub-message rather than left out: request.set_allocated_file_path(box.release()).
std::unique_ptr<numbrell::OsString> os_string_box_from_path(const std::filesystem::path& path);

// Each element narrowed to its low 16 bits; surrogate pairs join, lone ones stay.
// An absent field reads as OsString::default_instance(), the empty path.
std::filesystem::path path_from_os_string(const numbrell::OsString& os_string);

// Why a path cannot be served, or none when it can: an element above 0xFFFF is no
// UTF-16 code unit and would be cut to another character, and a NUL would stop the
// system calls early; either way another file than the one named would be reached.
std::optional<std::string> path_refusal(const numbrell::OsString& os_string);

}  // namespace protocol
