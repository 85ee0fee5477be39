#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

#include "deskmill/src/core/labels/label_sheet_writer.h"

namespace deskmill::gui {

// A small sheet of labels with the path along which a sheet fills: a Z along each row
// and then down, an N down each column and then across. It is as large as an icon
// is in `window`'s resolution.
wxBitmap LabelOrderIcon(LabelOrder order, const wxWindow& window);

}  // namespace deskmill::gui
