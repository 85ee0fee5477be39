/*
 * Builds numbered value names by appending the decimal number to a stem: 2 gives "recent2".
 */
#include "deskmill/src/core/storage/registry_names.h"

namespace deskmill {

std::string RecentFileValueName(std::size_t number) { return "recent" + std::to_string(number); }

std::string ListColumnValueName(int column) { return "listcol" + std::to_string(column); }

}  // namespace deskmill
