#pragma once

#include <string_view>

// The keys of the notes an Error carries beside its code: the server writes them and
// the desktop program reads them, so both take them from here.
namespace protocol {

inline constexpr std::string_view kMessageNote = "message";
inline constexpr std::string_view kUriNote = "uri";
inline constexpr std::string_view kFeatureNote = "feature";
inline constexpr std::string_view kExplanationNote = "explanation";
// The path a document is saved under when a renaming save wrote its update and then
// could not rename it.
inline constexpr std::string_view kSavedAsNote = "saved_as";

}  // namespace protocol
