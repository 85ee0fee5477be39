// The main window as it opens on a screen that is small for its font (a large font, or
// twice the scale): the window lies whole on the screen, its tabs whole inside it, and
// every control of every page either shows inside the window or is brought there by
// scrolling the page, with the room its text asks. A screenshot of each page, and of its
// far corner where the page scrolls. The screen comes from under_xvfb (GUI_SCREEN), the
// scale from the toolkit's environment (GDK_SCALE) and the font from PAGE_FIT_FONT;
// PAGE_FIT_NAME names the screenshots.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "deskmill/src/core/app/shell_launcher.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/pages/wizard.h"
#include "deskmill/src/core/pool/server_pool_source.h"
#include "deskmill/src/core/storage/registry.h"
#include "deskmill/src/gui/app/main_frame.h"
#include "deskmill/tests/gui/text_room.h"
#include "deskmill/tests/gui/window_shots.h"
#include "test_support/scratch.h"

namespace deskmill::gui {
namespace {

constexpr int kTabsId = 1009;

class AnsweringMessages : public MessageService {
 public:
  int Show(const wxString&, long) override { return wxOK; }
};

std::string Shown(const wxRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
         std::to_string(rect.height);
}

std::string ShotName(const std::string& page) {
  const char* const name = std::getenv("PAGE_FIT_NAME");
  return std::string("page-fit-") + (name != nullptr ? name : "default") + "-" + page;
}

// The area of `window` that shows, on the screen.
wxRect ScreenClientRect(const wxWindow& window) {
  return wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
}

// Scrolls `scroller` so that `control` shows whole where it can: its near edges when it
// is larger than the view.
void ScrollTo(wxScrolledWindow& scroller, const wxWindow& control) {
  const wxPoint at = scroller.CalcUnscrolledPosition(scroller.ScreenToClient(control.GetScreenPosition()));
  const wxSize view = scroller.GetClientSize();
  int unit_x = 1;
  int unit_y = 1;
  scroller.GetScrollPixelsPerUnit(&unit_x, &unit_y);
  const auto start = [](int near, int size, int room, int unit) {
    const int pixels = size <= room ? std::max(near + size - room, 0) : near;
    // Rounded up to a whole unit, which never passes the near edge of a control that fits.
    return std::min((pixels + unit - 1) / unit, near / unit);
  };
  scroller.Scroll(start(at.x, control.GetSize().x, view.x, std::max(unit_x, 1)),
                  start(at.y, control.GetSize().y, view.y, std::max(unit_y, 1)));
}

class PageFit : public ::testing::Test {
 protected:
  PageFit()
      : registry_(scratch_ / "1.0.reg"),
        launcher_(scratch_ / "opened.txt"),
        frame_(new CMainFrame({registry_, messages_, launcher_, servers_}, [] {})) {
    frame_->Show();
    EXPECT_TRUE(SettleUntil([this] { return frame_->IsShownOnScreen(); }));
    // The window fits itself to the font the toolkit draws once it shows.
    Settle();
  }
  ~PageFit() override {
    frame_->Destroy();
    Settle();
  }

  // Every control of `window` (a page or a control holding others) lies inside the
  // scrolled area and, scrolled to, inside the view of `scroller`, which lies inside
  // the window's client area, inside the screen.
  void ExpectReachable(wxScrolledWindow& scroller, const wxWindow& window, const std::string& page) {
    const wxRect area(wxPoint(0, 0), scroller.GetVirtualSize());
    for (wxWindow* const control : window.GetChildren()) {
      if (!control->IsShown()) continue;
      const std::string what = page + ": control " + std::to_string(control->GetId()) + " \"" +
                               control->GetLabel().utf8_string() + "\"";
      const wxRect placed(scroller.CalcUnscrolledPosition(scroller.ScreenToClient(control->GetScreenPosition())),
                          control->GetSize());
      EXPECT_TRUE(area.Contains(placed)) << what << " at " << Shown(placed) << " lies outside the page's "
                                         << Shown(area);
      const wxRect view = ScreenClientRect(scroller);
      if (control->GetSize().x <= view.width && control->GetSize().y <= view.height) {
        ScrollTo(scroller, *control);
        EXPECT_TRUE(view.Contains(control->GetScreenRect()))
            << what << " at " << Shown(control->GetScreenRect()) << " is not brought into the view "
            << Shown(view) << " by scrolling";
      }
      ExpectReachable(scroller, *control, page);
    }
  }

  test_support::ScratchFolder scratch_;
  CRWRegistry registry_;
  ServerPoolSource servers_;
  AnsweringMessages messages_;
  RecordingLauncher launcher_;
  CMainFrame* frame_;
};

TEST_F(PageFit, EveryPageFitsTheWindowOrScrollsAndTheWindowAndItsTabsFitTheScreen) {
  const wxRect screen = wxDisplay(frame_).GetClientArea();
  const wxRect window = frame_->GetScreenRect();
  const wxRect client = ScreenClientRect(*frame_);
  std::printf("screen %s, window %s, client %s\n", Shown(screen).c_str(), Shown(window).c_str(),
              Shown(client).c_str());
  EXPECT_TRUE(screen.Contains(window)) << "the window " << Shown(window) << " leaves the screen " << Shown(screen);

  auto* const tabs = dynamic_cast<wxNotebook*>(frame_->FindWindow(kTabsId));
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(client.Contains(tabs->GetScreenRect()))
      << "the tabs " << Shown(tabs->GetScreenRect()) << " leave the window's client area " << Shown(client);

  for (int number = 1; number <= kWizardPageCount; ++number) {
    const WizardPage page = *WizardPageOfNumber(number);
    const std::string name = WideToUtf8(TabCaption(page));
    frame_->view().ChangePage(page);
    Settle();
    auto* const scroller = dynamic_cast<wxScrolledWindow*>(tabs->GetCurrentPage());
    ASSERT_NE(scroller, nullptr) << name;
    EXPECT_TRUE(client.Contains(ScreenClientRect(*scroller)))
        << name << ": the page's view " << Shown(ScreenClientRect(*scroller)) << " leaves the window's client area";

    // The page's tab lies in the row along the lower edge, between the page and the
    // tabs' own lower edge.
    const wxRect row(0, scroller->GetRect().GetBottom() + 1, tabs->GetSize().x,
                     tabs->GetSize().y - scroller->GetRect().GetBottom() - 1);
    std::set<int> found;
    for (int y = row.GetTop(); y <= row.GetBottom(); y += 2)
      for (int x = row.GetLeft(); x <= row.GetRight(); x += 2) found.insert(tabs->HitTest(wxPoint(x, y)));
    EXPECT_TRUE(found.contains(number - 1)) << name << ": its tab is not inside the tabs' row " << Shown(row);

    scroller->Scroll(0, 0);
    Settle();
    Screenshot(ShotName(std::to_string(number)));
    wxWindow* const content = scroller->GetChildren().GetFirst()->GetData();
    ExpectReachable(*scroller, *content, name);
    ExpectNoTextCutShort(*content, name);
    if (scroller->GetVirtualSize() != scroller->GetClientSize()) {
      scroller->Scroll(scroller->GetVirtualSize().x, scroller->GetVirtualSize().y);
      Settle();
      Screenshot(ShotName(std::to_string(number) + "-end"));
    }
  }
}

}  // namespace
}  // namespace deskmill::gui

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A private settings folder too, from which the toolkit takes its settings, the font
  // among them.
  const test_support::ScratchFolder home;
  deskmill::gui::UsePrivateFolders(home.path());
  ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  if (const char* const font = std::getenv("PAGE_FIT_FONT")) {
    std::filesystem::create_directories(home.path() / "config" / "gtk-3.0");
    std::ofstream(home.path() / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-font-name=" << font << "\n";
  }
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 2;
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
