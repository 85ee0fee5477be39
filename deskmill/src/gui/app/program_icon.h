#pragma once

#include <wx/iconbndl.h>

namespace deskmill::gui {

// The program's icon, a page with a blue Bates number stamped in its lower right corner,
// drawn in each size a desktop asks a window for: window lists and task bars take it
// from the main window.
wxIconBundle ProgramIcons();

}  // namespace deskmill::gui
