#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "deskmill/src/core/pages/page_feedback.h"
#include "deskmill/src/core/storage/page_state_binder.h"
#include "deskmill/src/core/pages/wizard_page_roles.h"

namespace deskmill {

// Control ids of the Bates Numbers page that its model names (focus after a refusal).
namespace bates_controls {
inline constexpr int kNumberText = 1010;
inline constexpr int kDistance = 1011;
inline constexpr int kFont = 1012;
inline constexpr int kFontSize = 1014;
inline constexpr int kDodge = 1015;
inline constexpr int kLocation = 1021;
inline constexpr int kAlternate = 1027;
}  // namespace bates_controls

struct BatesLocation {
  std::wstring_view text;
  int code;
};

inline constexpr std::size_t kBatesLocationCount = 6;
// The location list in its order; files store the index.
const std::array<BatesLocation, kBatesLocationCount>& BatesLocations();

// What the page's controls show, as typed.
struct BatesFields {
  std::wstring distance = L"0.2";
  std::wstring font_size = L"10";
  // Line breaks as CR LF.
  std::wstring number_text = L"Tolliver vs. Tolliver\r\n000001";
  bool dodge = false;
  bool alternate = false;
  // Indexes into the standard fonts and BatesLocations().
  int font = 0;
  int location = 0;
};

// The Bates Numbers page without its window: the stamp's template, font, size and place,
// their checks, and the page's section of a document-list file. The window writes every
// change of a control into fields() and shows them again on ShowModel.
class BatesPageModel : public PageState, public BatesSettingsRole {
 public:
  explicit BatesPageModel(PageFeedback& feedback) : feedback_(feedback) {}

  BatesFields& fields() { return fields_; }
  const BatesFields& fields() const { return fields_; }

  // The code of the chosen location: 4 top, 8 bottom, 1 left, 2 right.
  int GetLocationCode() const;
  // Alternating exists only for a left or a right location.
  bool IsAlternateEnabled() const;

  // Refuses a distance or size that is no number or lies outside 0 to 100, and an empty
  // template, with its message and the focus on the field; takes the values otherwise.
  bool ValidatePage() override;
  std::wstring NumberText() const override { return fields_.number_text; }
  // From the values of the last successful check, and the chosen font and location.
  void FillStampSettings(StampJob::Settings& settings) const override;

  void LoadState(nlohmann::json& section) override;
  void SaveState(nlohmann::json& section) override;

  // "Stamp and Print" prints exactly one document: the refusal for any other number of
  // rows in the document list.
  static std::optional<PageMessage> StampAndPrintRefusal(std::size_t rows);

 private:
  // The values a successful check took from the fields.
  struct Values {
    double distance_inches = 0.2;
    double font_size = 10;
    std::wstring number_text = BatesFields().number_text;
    bool dodge = false;
    bool alternate = false;
  };

  // A number field in [lowest, 100]; refuses it (message and focus) otherwise.
  bool TakeNumber(std::wstring_view text, int control_id, double lowest, double& value);
  void Refuse(const PageMessage& message, int control_id);
  // Every value of the file's section, in the order a load takes them.
  void BindFields(PageStateBinder& binder);
  void ShowLoadedFields();

  PageFeedback& feedback_;
  BatesFields fields_;
  Values values_;
};

}  // namespace deskmill
