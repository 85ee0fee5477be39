/*
 * Reads and writes the Documents page column widths in the settings store, one DWORD value per
 * column, named by the column's index.
 */
#include "deskmill/src/core/document_columns.h"

#include <string>

namespace deskmill {
namespace {

std::string ValueName(int column) { return "listcol" + std::to_string(column); }

}  // namespace

int StoredColumnWidth(CRWRegistry& registry, int column) {
  // Only the low 16 bits count, so a stored 0x00010000 reads as 0 and gives the default width.
  const std::uint32_t stored = registry.ReadDword(ValueName(column), 0) & 0xFFFFu;
  return stored == 0 ? kDefaultColumnWidth : static_cast<int>(stored);
}

void StoreColumnWidth(CRWRegistry& registry, int column, int width) {
  registry.WriteDword(ValueName(column), static_cast<std::uint32_t>(width));
}

}  // namespace deskmill
