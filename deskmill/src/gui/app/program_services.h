#pragma once

#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/core/pool/server_pool_source.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/gui/app/message_service.h"

namespace deskmill::gui {

// What the program hands its main view and pages, rather than letting them reach for it:
// the settings store, the message boxes, the launcher of other programs and the server
// pool.
struct ProgramServices {
  CRWRegistry& registry;
  MessageService& messages;
  ShellLauncher& launcher;
  ServerPoolSource& servers;
};

}  // namespace deskmill::gui
