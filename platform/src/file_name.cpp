/*
 * Checks single names with string searches only, touching no file system.
 */
#include "platform/src/file_name.h"

namespace platform {

bool is_entry_name(std::string_view name) {
  // The explicit length of 2 keeps the NUL in the set searched.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool is_plain_file_name(std::string_view name) {
  return is_entry_name(name) && name.find('\\') == std::string_view::npos;
}

}  // namespace platform
