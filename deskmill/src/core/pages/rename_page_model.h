#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "deskmill/src/core/pages/page_feedback.h"
#include "deskmill/src/core/storage/page_state_binder.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"

namespace deskmill {

// Control ids of the Rename page that its model names.
namespace rename_controls {
inline constexpr int kNoPageLabels = 1050;
inline constexpr int kCustomPage = 1053;  // no control: the page template box stands for it
inline constexpr int kNoNewNames = 1055;
inline constexpr int kCustomDocument = 1062;  // no control: the document template box
inline constexpr int kPageBox = 1080;
inline constexpr int kDocumentBox = 1081;
}  // namespace rename_controls

enum class RenameSide { kPages, kDocuments };

// One choice of a side: its number in files, its control, and the template it stands for.
struct RenameChoice {
  int number = 0;
  int control_id = 0;
  // UTF-8; empty until the options are first rebuilt, but for the custom choice.
  std::string template_text;
  // A radio button shows what its template produces for the Bates template; hidden when
  // the Bates template offers no such option. The custom choice has no button.
  bool shown = true;
  std::wstring caption;
};

// The Rename page without its window: how a stamp run names the pages and the
// documents, either not at all, by an option derived from the Bates template, or by a
// template of the user's own, and the page's section of a document-list file.
class RenamePageModel : public PageState, public RenameSettingsRole {
 public:
  RenamePageModel(const BatesSettingsRole& bates, PageFeedback& feedback);

  // A radio button was chosen: its choice becomes current and the side's box shows its
  // template.
  void ChooseOption(RenameSide side, int number);
  // The user changed a template box: the side's custom choice becomes current with it.
  void BoxChanged(RenameSide side, std::wstring_view text);
  // Rebuilds the options and their captions from the Bates page's template.
  void RefreshOptions() { RefreshOptions(bates_.NumberText()); }
  void RefreshOptions(std::wstring_view bates_template);
  // Off hides the template boxes and leaves a current custom choice for no renaming.
  void SetAdvanced(bool on);
  bool advanced() const { return advanced_; }

  int CurrentNumber(RenameSide side) const { return SideOf(side).current; }
  const std::wstring& BoxText(RenameSide side) const { return SideOf(side).box_text; }
  // The side's choices in the order of the page's controls, the custom choice last.
  std::span<const RenameChoice> Choices(RenameSide side) const { return SideOf(side).choices; }

  // The current choices' templates without blanks at either end.
  std::string PageRenameTemplate() const;
  std::string DocumentRenameTemplate() const;

  // Refuses a page template that would put a control character (a line break) into a
  // page label, with the focus on the page box; then a document template that could give
  // a file name no system takes, or the same name to every document, with the focus on
  // the document box. Each refusal comes with its message.
  bool ValidatePage() override;
  void FillStampSettings(const std::wstring& bates_template, StampJob::Settings& settings) override;

  void LoadState(nlohmann::json& section) override;
  void SaveState(nlohmann::json& section) override;

 private:
  struct Side {
    std::vector<RenameChoice> choices;
    int custom_number;
    int current = 0;
    std::wstring box_text;
  };

  Side& SideOf(RenameSide side) { return side == RenameSide::kPages ? pages_ : documents_; }
  const Side& SideOf(RenameSide side) const { return side == RenameSide::kPages ? pages_ : documents_; }
  RenameChoice* ChoiceOf(Side& side, int number);
  const RenameChoice& Current(const Side& side) const;
  // Gives each radio button of `side` the option of its number, or hides it.
  void ApplyOptions(RenameSide side, const std::vector<RenameOption>& options, const TemplateCounters& counters);

  const BatesSettingsRole& bates_;
  PageFeedback& feedback_;
  Side pages_;
  Side documents_;
  bool advanced_ = false;
};

}  // namespace deskmill
