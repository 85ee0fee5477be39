#pragma once

#include "deskmill/src/core/registry.h"

namespace deskmill {

// Every column of the Documents page starts this wide, in pixels.
inline constexpr int kDefaultColumnWidth = 100;

// The width the user left a column at, kept in the settings store from one start of the
// program to the next ("listcol0" to "listcol2"); a width never stored, or stored as 0,
// gives the default.
int StoredColumnWidth(CRWRegistry& registry, int column);
void StoreColumnWidth(CRWRegistry& registry, int column, int width);

}  // namespace deskmill
