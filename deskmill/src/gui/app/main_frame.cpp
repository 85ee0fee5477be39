#include "deskmill/src/gui/app/main_frame.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <vector>

#include "deskmill/src/core/app/app_messages.h"
#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/storage/window_placement.h"
#include "deskmill/src/gui/app/app_events.h"
#include "deskmill/src/gui/app/program_icon.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

constexpr std::string_view kLogTarget = "deskmill::frame";
// The toolkit's own choice of place, and a size that shows the pages whole.
constexpr int kDefaultPosition = -1;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kCloseRetryMilliseconds = 50;
// The smallest size in dialog units the window may be made.
const wxSize kMinimumDialogUnits(223, 230);

Placement StoredPlacement(CRWRegistry& registry) {
  const auto read = [&](std::string_view name, int fallback) {
    return static_cast<int>(registry.ReadDword(name, static_cast<std::uint32_t>(fallback)));
  };
  return {read(kFrameX, kDefaultPosition), read(kFrameY, kDefaultPosition), read(kFrameWidth, kDefaultWidth),
          read(kFrameHeight, kDefaultHeight)};
}

Placement DesktopPlacement() {
  const wxRect desktop = wxDisplay(0u).GetGeometry();
  return {desktop.x, desktop.y, desktop.width, desktop.height};
}

wxMenuItem* Item(wxMenu& menu, Command command, const wxString& label) { return menu.Append(CommandId(command), label); }

}  // namespace

CMainFrame::CMainFrame(const CChildView::Services& services, std::function<void()> stop_instance_watcher)
    : wxFrame(nullptr, wxID_ANY, "Numbrell", wxDefaultPosition, wxSize(kDefaultWidth, kDefaultHeight)),
      services_(services),
      stop_instance_watcher_(std::move(stop_instance_watcher)) {
  SetIcons(ProgramIcons());
  BuildMenu();
  view_ = new CChildView(*this, services);
  auto* const sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 1, wxEXPAND);
  SetSizer(sizer);
  // Never smaller than the pages need, even where that is more than the fixed minimum.
  wxSize minimum = ConvertDialogToPixels(kMinimumDialogUnits);
  minimum.IncTo(GetBestSize());
  SetMinSize(minimum);

  const Placement saved = StoredPlacement(services.registry);
  if (IsUsablePlacement(saved, DesktopPlacement())) {
    SetSize(saved.x, saved.y, saved.width, saved.height);
  } else {
    // The pages are designed in units of the user's font: a large font needs more pixels
    // to show them whole.
    wxSize size = GetSize();
    size.IncTo(GetBestSize());
    SetSize(size);
  }

  Bind(wxEVT_MENU, [this](wxCommandEvent& event) { view_->OnCommand(event.GetId()); });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { view_->OnUpdateCommand(event); });
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  close_retry_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StopWatcherAndClose(); });
  Bind(EVT_APP_MESSAGE, &CMainFrame::OnAppMessage, this);
  // The placement that the close will keep, as the program knows it: the desktop may
  // have moved the window before the program heard of it.
  const auto log_placement = [this](wxEvent& event) {
    const wxRect rect = GetRect();
    support::log_debug(kLogTarget, "window placement: {} {} {} {}", rect.x, rect.y, rect.width, rect.height);
    event.Skip();
  };
  Bind(wxEVT_MOVE, log_placement);
  Bind(wxEVT_SIZE, log_placement);
  // Shown when the toolkit puts the window on the screen, which a desktop's window
  // manager may hold back for a while after Show: the last session, whose check may ask
  // questions, comes back only then.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    if (event.IsShown() && event.GetEventObject() == this) {
      support::log_debug(kLogTarget, "main window shown");
      PostAppMessage(*view_, kDeferredStartup);
    }
    event.Skip();
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive()) PostAppMessage(*view_, kFocusCurrentPage);
    event.Skip();
  });
}

void CMainFrame::BuildMenu() {
  auto* const file = new wxMenu;
  Item(*file, Command::kNewDocumentList, "&New Document List");
  Item(*file, Command::kOpenDocumentList, "&Open Document List");
  Item(*file, Command::kSaveDocumentList, "&Save Document List");
  Item(*file, Command::kSaveDocumentListAs, "Save Document List &As");
  Item(*file, Command::kOptions, "O&ptions");
  file->AppendSeparator();
  Item(*file, Command::kExit, "E&xit");

  auto* const edit = new wxMenu;
  Item(*edit, Command::kUndo, "&Undo\tCtrl+Z");
  Item(*edit, Command::kCut, "Cu&t\tCtrl+X");
  Item(*edit, Command::kCopy, "&Copy\tCtrl+C");
  Item(*edit, Command::kPaste, "&Paste\tCtrl+V");
  Item(*edit, Command::kSelectAll, "Select &All\tCtrl+A");

  auto* const help = new wxMenu;
  Item(*help, Command::kHelp, "&Help");
  Item(*help, Command::kVisitWebsite, "&Visit our website...");

  auto* const bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(edit, "&Edit");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  // The accelerators beyond those the menu labels carry.
  const std::vector<wxAcceleratorEntry> keys = {
      {wxACCEL_CTRL, WXK_INSERT, CommandId(Command::kCopy)},
      {wxACCEL_SHIFT, WXK_INSERT, CommandId(Command::kPaste)},
      {wxACCEL_SHIFT, WXK_DELETE, CommandId(Command::kCut)},
      {wxACCEL_ALT, WXK_BACK, CommandId(Command::kUndo)},
      {wxACCEL_CTRL, WXK_TAB, CommandId(Command::kNextPage)},
      {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_TAB, CommandId(Command::kPreviousPage)},
  };
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  if (!event.CanVeto()) {
    // A session that ends does not wait for the chain of posted steps.
    StopWatcherAndClose();
    return;
  }
  event.Veto();
  if (closing_) return;
  closing_ = true;
  view_->RequestClose();
}

void CMainFrame::OnAppMessage(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kStopWatcherAndClose: StopWatcherAndClose(); break;
    case kCommandLineRequest: PostAppMessage(*view_, kCommandLineRequest); break;
    default: event.Skip();
  }
}

void CMainFrame::StopWatcherAndClose() {
  // A modal dialog's loop (a check's progress, a message) holds windows on its stack that
  // the frame's destruction would free under it, and its idle time deletes windows
  // scheduled for deletion: the frame waits until only the main loop runs.
  if (const wxEventLoopBase* const loop = wxEventLoopBase::GetActive(); loop != nullptr && !loop->IsMain()) {
    close_retry_.StartOnce(kCloseRetryMilliseconds);
    return;
  }
  stop_instance_watcher_();
  SavePlacement();
  Destroy();
}

void CMainFrame::SavePlacement() {
  const wxRect rect = GetRect();
  services_.registry.WriteDword(kFrameX, static_cast<std::uint32_t>(rect.x));
  services_.registry.WriteDword(kFrameY, static_cast<std::uint32_t>(rect.y));
  services_.registry.WriteDword(kFrameWidth, static_cast<std::uint32_t>(rect.width));
  services_.registry.WriteDword(kFrameHeight, static_cast<std::uint32_t>(rect.height));
}

}  // namespace deskmill::gui
