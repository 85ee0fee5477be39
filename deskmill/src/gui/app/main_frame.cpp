#include "deskmill/src/gui/app/main_frame.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "deskmill/src/core/app/app_messages.h"
#include "deskmill/src/core/app/command_ids.h"
#include "deskmill/src/core/storage/registry_settings.h"
#include "deskmill/src/core/storage/window_placement.h"
#include "deskmill/src/gui/app/app_events.h"
#include "deskmill/src/gui/app/program_icon.h"
#include "support/src/log.h"

namespace deskmill::gui {
namespace {

constexpr std::string_view kMainFrameTarget = "deskmill::frame";
// A size that shows the pages whole in the usual fonts.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kCloseRetryMilliseconds = 50;
// The smallest size in dialog units the window may be made.
const wxSize kMinimumDialogUnits(223, 230);

// What the settings store keeps of the last run; a size of 0 where it keeps nothing.
std::optional<Placement> StoredPlacement(CRWRegistry& registry) {
  const auto read = [&](const DwordSetting& setting) { return static_cast<int>(registry.Get(setting)); };
  return SavedPlacement({read(settings::kFrameX), read(settings::kFrameY), read(settings::kFrameWidth),
                         read(settings::kFrameHeight)});
}

// The client area (the screen less the desktop's panels) of the display that shows the
// middle of `placement`, or of the first display.
Placement ClientAreaFor(const std::optional<Placement>& placement) {
  int index = 0;
  if (placement) {
    index = wxDisplay::GetFromPoint(wxPoint(placement->x + placement->width / 2, placement->y + placement->height / 2));
    if (index == wxNOT_FOUND) index = 0;
  }
  const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
  return {area.x, area.y, area.width, area.height};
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
  const std::optional<Placement> saved = StoredPlacement(services.registry);
  const Placement area = ClientAreaFor(saved);
  SetMinSize(MinimumSize(area));
  // The pages are designed in units of the user's font: a large font needs more pixels
  // to show them whole.
  wxSize preferred = GetSize();
  preferred.IncTo(GetBestSize());
  opening_ = OpeningPlacement(saved, {0, 0, preferred.x, preferred.y}, area);
  ApplyOpeningPlacement();
  // Under a window manager the toolkit shows the window only once it knows the frame the
  // manager puts around it, and lays the window's content out first in a width of two
  // pixels, in which the menu's titles have no room: the menu bar joins the window as it
  // shows, laid out in the window's own size.
  const int rows_with_menu = GetSize().y - GetClientSize().y;
  GetMenuBar()->Hide();
  menu_bar_height_ = rows_with_menu - (GetSize().y - GetClientSize().y);

  Bind(wxEVT_MENU, [this](wxCommandEvent& event) { view_->OnCommand(event.GetId()); });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { view_->OnUpdateCommand(event); });
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
  close_retry_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { StopWatcherAndClose(); });
  Bind(EVT_APP_MESSAGE, &CMainFrame::OnAppMessage, this);
  Bind(wxEVT_MOVE, &CMainFrame::OnMove, this);
  Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
  // Shown when the toolkit puts the window on the screen, which a desktop's window
  // manager may hold back for a while after Show: the last session, whose check may ask
  // questions, comes back only then.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    if (event.IsShown() && event.GetEventObject() == this) {
      support::log_debug(kMainFrameTarget, "main window shown");
      shown_ = true;
      GetMenuBar()->Show();
      CallAfter([this] { FitToFont(); });
      PostAppMessage(*view_, kDeferredStartup);
    }
    event.Skip();
  });
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (event.GetActive() && placing_) {
      support::log_debug(kMainFrameTarget, "main window active");
      placing_ = false;
    }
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
  Item(*file, Command::kExit, "E&xit\tCtrl+Q");

  auto* const edit = new wxMenu;
  Item(*edit, Command::kUndo, "&Undo\tCtrl+Z");
  Item(*edit, Command::kCut, "Cu&t\tCtrl+X");
  Item(*edit, Command::kCopy, "&Copy\tCtrl+C");
  Item(*edit, Command::kPaste, "&Paste\tCtrl+V");
  Item(*edit, Command::kSelectAll, "Select &All\tCtrl+A");

  auto* const help = new wxMenu;
  Item(*help, Command::kHelp, "&Help\tF1");
  Item(*help, Command::kVisitWebsite, "&Read Me");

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
  view_->RequestClose(!session_ending_);
}

void CMainFrame::CloseAtSessionEnd() {
  session_ending_ = true;
  Close();
}

void CMainFrame::OnAppMessage(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kStopWatcherAndClose: StopWatcherAndClose(); break;
    case kCloseAbandoned: closing_ = false; break;
    case kCommandLineRequest: PostAppMessage(*view_, kCommandLineRequest); break;
    default: event.Skip();
  }
}

void CMainFrame::OnMove(wxMoveEvent& event) {
  // A window manager places a new window by its own rules as it maps it, whatever place
  // the window asked for (the toolkit asks as the program's choice, which managers may
  // overrule): that one move is undone. A move once the window is active is the user's.
  if (shown_ && placing_ && !put_back_ && event.GetPosition() != wxPoint(opening_.x, opening_.y)) {
    support::log_debug(kMainFrameTarget, "window placed elsewhere on its first show; put back");
    put_back_ = true;
    ApplyOpeningPlacement();
  }
  LogPlacement();
  event.Skip();
}

void CMainFrame::OnSize(wxSizeEvent&) {
  KeepSizeAsFrameArrives();
  KeepOpeningSizeUntilPlaced();
  // A window manager may size the window to its frame alone for a moment as it takes it
  // over: laid out in less than the window's smallest size, the tabs would get sizes
  // below zero, of which the toolkit complains. The view never takes less. That size
  // fits the screen; a page that needs more room there scrolls.
  wxSize size = GetClientSize();
  size.IncTo(GetMinClientSize());
  view_->SetSize(size);
  LogPlacement();
}

void CMainFrame::KeepSizeAsFrameArrives() {
  // The toolkit holds a new window back until the window manager has told it the size of
  // the frame it puts around it, but only for a second: a manager that answers later, as
  // on a busy machine, finds the window on the screen with the whole size asked for as its
  // content, and the toolkit then counts the frame on top. The window would open larger
  // than asked, off centre, and grow by its frame at every start. The frame takes its room
  // from the content instead, as it does when the answer comes in time. A size the user or
  // the manager gives the window changes its content, so this never undoes one.
  if (resizing_) return;
  const wxSize content = InsideFrame();
  const wxSize frame = GetSize() - content;
  if (content == content_ && frame != frame_) {
    late_frame_ = LateFrame{content_ + frame_, content};
    support::log_debug(kMainFrameTarget, "the window's frame arrived late; the window keeps its size {} x {}",
                       late_frame_->kept_size.x, late_frame_->kept_size.y);
  }
  content_ = content;
  frame_ = frame;
  if (!late_frame_) return;
  // Until the toolkit has heard back, it reports the content it had when the frame arrived
  // and the size asked for again: the size is asked for once more. Any other content is the
  // size asked for, or one the user or the manager chose since.
  if (content != late_frame_->stale_content) {
    late_frame_.reset();
    return;
  }
  resizing_ = true;
  SetSize(late_frame_->kept_size);
  resizing_ = false;
}

wxSize CMainFrame::InsideFrame() const {
  // The menu bar joins the window as it shows, which the toolkit may lay out only
  // together with a frame that arrives late: it is counted on the inside of the frame.
  wxSize inside = GetClientSize();
  if (GetMenuBar()->IsShown()) inside.y += menu_bar_height_;
  return inside;
}

void CMainFrame::KeepOpeningSizeUntilPlaced() {
  // As a window manager takes a new window over, the toolkit may ask it once more for the
  // last size it heard of, the manager's passing one of the frame alone raised to the
  // window's minimum, and the manager's answer to that can come after its answer to the
  // size the window opens at: the window would stand at its minimum, its pages cut off.
  // The user cannot resize a window before it is active: any other size until then is
  // asked back. Once it is active, only the minimum is, while the size asked for is not
  // known to be granted (the toolkit reports no grant of a size it already reports).
  // A manager that insists on its own size (a tiling one) has its way once it gives one
  // size a third time: a busy machine can bring a late answer to an earlier request twice.
  if (!shown_ || asking_opening_ || resizing_) return;
  const wxSize size = GetSize();
  if (size == wxSize(opening_.width, opening_.height)) return;
  const wxSize minimum = GetMinSize();
  const bool at_minimum = size.x <= minimum.x && size.y <= minimum.y;
  if (!placing_ && !(opening_asked_ && at_minimum)) {
    opening_asked_ = false;
    return;
  }
  if (asked_back_ == size && asks_back_of_size_ >= kAsksBackOfOneSize) return;
  support::log_debug(kMainFrameTarget, "the window stands at {} x {} as it is placed; its opening size asked again",
                     size.x, size.y);
  asks_back_of_size_ = asked_back_ == size ? asks_back_of_size_ + 1 : 1;
  asked_back_ = size;
  ApplyOpeningPlacement();
}

void CMainFrame::LogPlacement() {
  // The placement that the close will keep, as the program knows it: the desktop may
  // have moved the window before the program heard of it.
  const wxRect rect = GetRect();
  support::log_debug(kMainFrameTarget, "window placement: {} {} {} {}", rect.x, rect.y, rect.width, rect.height);
}

wxSize CMainFrame::MinimumSize(const Placement& area) {
  // Never smaller than the pages need, even where that is more than the fixed minimum,
  // but never larger than the screen: with a large font the pages would otherwise hold
  // the window partly off it.
  wxSize minimum = ConvertDialogToPixels(kMinimumDialogUnits);
  minimum.IncTo(GetBestSize());
  minimum.DecTo(wxSize(area.width, area.height));
  return minimum;
}

void CMainFrame::FitToFont() {
  view_->FitToFont();
  InvalidateBestSize();
  // The window's own rectangle may still be one of the window manager's passing ones:
  // the place it opens at is the one that counts.
  const Placement present = opening_;
  const Placement area = ClientAreaFor(present);
  const wxSize minimum = MinimumSize(area);
  // New size hints on a shown window make the toolkit ask the window manager for a size
  // again, which may be one of the manager's passing ones or the minimum itself, before
  // its answer to the size asked for has come: the hints change only when they must, and
  // after the size, so that the window never stands smaller than its hints meanwhile.
  if (present.width >= minimum.x && present.height >= minimum.y) {
    if (minimum != GetMinSize()) SetMinSize(minimum);
    return;
  }
  const Placement fitted = OpeningPlacement(
      Placement{present.x, present.y, std::max(present.width, minimum.x), std::max(present.height, minimum.y)}, {},
      area);
  support::log_debug(kMainFrameTarget, "the window grows to {} x {} for its font", fitted.width, fitted.height);
  opening_ = fitted;
  ApplyOpeningPlacement();
  SetMinSize(minimum);
}

void CMainFrame::ApplyOpeningPlacement() {
  if (shown_ && GetSize() != wxSize(opening_.width, opening_.height)) opening_asked_ = true;
  asking_opening_ = true;
  SetSize(opening_.x, opening_.y, opening_.width, opening_.height, wxSIZE_ALLOW_MINUS_ONE);
  asking_opening_ = false;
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
  services_.registry.Set(settings::kFrameX, static_cast<std::uint32_t>(rect.x));
  services_.registry.Set(settings::kFrameY, static_cast<std::uint32_t>(rect.y));
  services_.registry.Set(settings::kFrameWidth, static_cast<std::uint32_t>(rect.width));
  services_.registry.Set(settings::kFrameHeight, static_cast<std::uint32_t>(rect.height));
}

}  // namespace deskmill::gui
