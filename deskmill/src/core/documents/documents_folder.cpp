/*
 * Opens the documents folder through the launcher, making it first; when that fails, the failure
 * is logged as a warning and the home folder is opened instead.
 */
#include "deskmill/src/core/documents/documents_folder.h"

#include "platform/src/folders.h"
#include "support/src/log.h"

namespace deskmill {

void OpenDocumentsFolder(ShellLauncher& launcher) {
  std::filesystem::path folder = platform::documents_dir();
  if (const auto made = platform::create_dirs(folder); !made.ok()) {
    support::log_warn("deskmill::shell", "could not make the documents folder {}: {}", folder.string(),
                      made.error().message);
    folder = platform::home_dir();
  }
  launcher.Open(folder.string());
}

}  // namespace deskmill
