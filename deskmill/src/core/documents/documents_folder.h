#pragma once

#include "deskmill/src/core/app/shell_launcher.h"

namespace deskmill {

// The Insert command: opens the user's documents folder in the file manager, from which
// the user drags documents onto the list. The folder is made when it is missing; when
// that fails, the home folder is opened instead. The file manager's window stays where
// the desktop puts it.
void OpenDocumentsFolder(ShellLauncher& launcher);

}  // namespace deskmill
