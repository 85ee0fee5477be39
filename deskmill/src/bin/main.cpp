// numbrell: the desktop program.
#include "deskmill/src/gui/app.h"

wxIMPLEMENT_APP(deskmill::gui::NumbrellApp);
