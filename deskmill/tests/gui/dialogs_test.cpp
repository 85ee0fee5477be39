// The small dialogs and the template pages in real windows under the X server of
// under_xvfb: every text of a control gets the width it needs (none is cut short), and
// a screenshot of each goes to $GUI_SHOTS.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/statbmp.h>

#include <string>
#include <utility>
#include <vector>

#include "deskmill/src/core/pages/bates_options.h"
#include "deskmill/src/gui/pages/bates_options_dlg.h"
#include "deskmill/src/gui/pages/bates_page.h"
#include "deskmill/src/gui/documents/list_page.h"
#include "deskmill/src/gui/app/modify_warning.h"
#include "deskmill/src/gui/labels/quick_label_dlg.h"
#include "deskmill/src/gui/pages/rename_page.h"
#include "deskmill/tests/gui/text_room.h"
#include "deskmill/tests/gui/window_shots.h"
#include "test_support/scratch.h"

namespace deskmill::gui {
namespace {

class AnsweringMessages : public MessageService {
 public:
  int Show(const wxString&, long) override { return wxOK; }
};

// The ids of the controls of `page` that Tab goes through, in its order.
std::vector<int> TabOrder(const wxWindow& page) {
  std::vector<int> ids;
  for (const wxWindow* const child : page.GetChildren())
    if (child->IsShown() && child->IsEnabled() && child->AcceptsFocusFromKeyboard()) ids.push_back(child->GetId());
  return ids;
}

// Shows `dialog` without waiting for it, checks and shoots it, and closes it again.
void CheckDialog(wxDialog& dialog, const std::string& shot) {
  dialog.Show();
  Settle();
  ExpectNoTextCutShort(dialog, shot);
  Screenshot(shot);
  dialog.Hide();
}

class DialogWindows : public ::testing::Test {
 protected:
  DialogWindows()
      : registry_(scratch_.path() / "1.0.reg"),
        frame_(new wxFrame(nullptr, wxID_ANY, "Numbrell", wxPoint(0, 0), wxSize(760, 520))) {}
  ~DialogWindows() override {
    frame_->Destroy();
    Settle();
  }

  test_support::ScratchFolder scratch_;
  CRWRegistry registry_;
  ServerPoolSource servers_;
  AnsweringMessages messages_;
  wxFrame* frame_;
};

TEST_F(DialogWindows, OptionsQuickLabelsAndTheModifyWarningShowTheirTextsWhole) {
  frame_->Show();
  BatesOptions options(frame_, BatesOptionValues{true, LabelOrder::kDownThenAcross});
  CheckDialog(options, "dialog-options");
  CQuickLabelDlg quick_labels(frame_, messages_, registry_);
  CheckDialog(quick_labels, "dialog-quick-labels");
  CModifyWarning warning(frame_);
  warning.SetShowAgain(true);
  CheckDialog(warning, "dialog-modify-warning");
}

// Each label order shows, to the right of its choice, a picture of the way it fills a
// sheet; the two pictures differ, and a click on one chooses its order.
TEST_F(DialogWindows, TheLabelOrdersShowTheirPicturesBesideTheirChoices) {
  frame_->Show();
  BatesOptions options(frame_, BatesOptionValues{false, LabelOrder::kAcrossThenDown});
  options.Show();
  Settle();
  std::vector<wxStaticBitmap*> icons;
  for (wxWindow* const child : options.FindWindow(BatesOptions::kZOrder)->GetParent()->GetChildren())
    if (auto* const icon = dynamic_cast<wxStaticBitmap*>(child)) icons.push_back(icon);
  ASSERT_EQ(icons.size(), 2u);
  const wxImage z_picture = icons[0]->GetBitmap().ConvertToImage();
  const wxImage n_picture = icons[1]->GetBitmap().ConvertToImage();
  ASSERT_TRUE(z_picture.IsOk() && n_picture.IsOk());
  EXPECT_GE(z_picture.GetWidth(), 16);
  EXPECT_EQ(z_picture.GetSize(), n_picture.GetSize());
  const auto pixels = [](const wxImage& picture) {
    return std::string(reinterpret_cast<const char*>(picture.GetData()),
                       static_cast<std::size_t>(picture.GetWidth() * picture.GetHeight() * 3));
  };
  EXPECT_NE(pixels(z_picture), pixels(n_picture)) << "the two orders look alike";
  for (const auto& [id, icon] :
       {std::pair(BatesOptions::kZOrder, icons[0]), std::pair(BatesOptions::kNOrder, icons[1])}) {
    const wxRect choice = options.FindWindow(id)->GetScreenRect();
    const wxRect picture = icon->GetScreenRect();
    EXPECT_GE(picture.GetLeft(), choice.GetRight()) << id;
    EXPECT_TRUE(picture.GetTop() <= choice.GetBottom() && choice.GetTop() <= picture.GetBottom()) << id;
  }
  Screenshot("dialog-options-pictures");

  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetEventObject(icons[1]);
  icons[1]->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(options.values().label_layout, LabelOrder::kDownThenAcross);
  options.Hide();
}

TEST_F(DialogWindows, TheTemplatePagesShowTheirTextsWholeAtTheirFirstAndALargerSize) {
  auto* const bates = new CBatesPage(frame_, messages_, registry_);
  frame_->Show();
  Settle();
  ExpectNoTextCutShort(*bates, "Bates Numbers page");
  frame_->SetSize(1000, 640);
  Settle();
  ExpectNoTextCutShort(*bates, "Bates Numbers page, larger");

  wxFrame* const rename_frame = new wxFrame(nullptr, wxID_ANY, "Numbrell", wxPoint(0, 0), wxSize(760, 520));
  auto* const rename = new CRenamePage(rename_frame, bates->model(), messages_);
  frame_->Hide();
  rename_frame->Show();
  Settle();
  ExpectNoTextCutShort(*rename, "Rename page");
  rename_frame->Destroy();
}

TEST_F(DialogWindows, TabGoesThroughThePagesFromTheTopAndFromLeftToRightEndingWithTheWizardButtons) {
  auto* const bates = new CBatesPage(frame_, messages_, registry_);
  // Template, font, size; location, alternate, distance; dodge; Quick Labels, Next.
  EXPECT_EQ(TabOrder(*bates), (std::vector<int>{1010, 1012, 1014, 1021, 1027, 1011, 1015, 1077, 1003}));
  bates->Destroy();

  RecordingLauncher launcher(scratch_.path() / "opened.txt");
  auto* const documents = new CListPage(frame_, {registry_, messages_, launcher, servers_});
  // The list, Insert, Move up, Move down, Remove; Back, Next.
  EXPECT_EQ(TabOrder(*documents), (std::vector<int>{1002, 1004, 1005, 1006, 1007, 1022, 1003}));
}

}  // namespace
}  // namespace deskmill::gui
