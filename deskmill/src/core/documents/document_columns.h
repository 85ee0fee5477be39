#pragma once

#include <optional>

#include "deskmill/src/core/storage/registry.h"

namespace deskmill {

// Every column of the Documents page starts this wide, in dialog units (four to an
// average character of the list's font): about 100 pixels in a small font, and wider in
// a larger one, so that the names it shows keep their share of the list.
inline constexpr int kDefaultColumnDialogUnits = 67;

// The width the user left a column at, in pixels, kept in the settings store from one
// start of the program to the next ("listcol0" to "listcol2"); a width never stored, or
// stored as 0, gives `default_width`.
int StoredColumnWidth(CRWRegistry& registry, int column, int default_width);
// A column left at its default width is stored as 0, so that its next start follows the
// font of that start.
void StoreColumnWidth(CRWRegistry& registry, int column, int width, int default_width);

// The last column of the Documents page (Folder) takes whatever width the list has left
// beside the other columns, so that long folders are not cut short next to an empty
// strip, and follows the list as the window grows or shrinks. The width it was given
// (stored, or set by the user dragging its edge) is the least it keeps; that width, not
// the one it stretched to, is what the settings store keeps, so a larger window at one
// start does not leave a wide column at the next.
class FillingColumn {
 public:
  explicit FillingColumn(int chosen_width) : chosen_(chosen_width) {}

  // The width to give the column now: `present` is its width as the list shows it,
  // `others` the sum of the other columns' widths, `room` the width of the list's rows.
  // A present width that differs from the one given last was chosen by the user.
  int Fit(int present, int others, int room);
  // The width to keep for the next start, from the width the column shows now.
  int WidthToStore(int present) const;

 private:
  int chosen_;
  std::optional<int> fitted_;
};

}  // namespace deskmill
