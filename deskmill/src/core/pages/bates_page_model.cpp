/*
 * Backs the Bates Numbers page. ValidatePage checks the typed fields and keeps them as values,
 * FillStampSettings hands those values to a stamp run, and BindFields moves the fields to and from
 * the page's section of a list file. Until a check succeeds, a run gets the last accepted values,
 * or the defaults at first. A font or location index that no list can show falls back to the first
 * entry.
 */
#include "deskmill/src/core/pages/bates_page_model.h"

#include "deskmill/src/core/app/field_exchange.h"
#include "deskmill/src/core/fonts/font_metrics.h"
#include "deskmill/src/core/storage/page_state_binder.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

// Kept in the page list's order, because a file stores the position; reordering would change what
// saved lists mean.
constexpr std::array<BatesLocation, kBatesLocationCount> kLocations{{
    {L"Top Left", kTopLeft},
    {L"Top Center", kTopCenter},
    {L"Top Right", kTopRight},
    {L"Bottom Left", kBottomLeft},
    {L"Bottom Center", kBottomCenter},
    {L"Bottom Right", kBottomRight},
}};

constexpr double kLowestDistance = 0;
// Text at size 0 is invisible and its label sheets name no font; 1 point is the
// smallest size that still draws something.
constexpr double kSmallestFontSize = 1;
// The upper bound both for the distance in inches and for the font size in points.
constexpr double kHighestNumber = 100;
constexpr double kPointsPerInch = 72;

// An index a list cannot show (from a file) becomes the list's first item, so that what
// the page shows is what a run uses.
int ShownIndex(int index, std::size_t count) {
  // Example: an index of 7 or -1 with 6 locations gives 0.
  return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}

}  // namespace

const std::array<BatesLocation, kBatesLocationCount>& BatesLocations() { return kLocations; }

int BatesPageModel::GetLocationCode() const {
  return kLocations[static_cast<std::size_t>(ShownIndex(fields_.location, kLocations.size()))].code;
}

bool BatesPageModel::IsAlternateEnabled() const { return HasSide(GetLocationCode()); }

void BatesPageModel::Refuse(const PageMessage& message, int control_id) {
  feedback_.ShowMessage(message);
  feedback_.FocusControlLater(control_id);
}

bool BatesPageModel::TakeNumber(std::wstring_view text, int control_id, double lowest, double& value) {
  const std::optional<double> number = ParseDecimalField(text);
  if (!number) {
    Refuse({NotANumberMessage(text)}, control_id);
    return false;
  }
  // Written as a negated range test so that a NaN, which compares false both ways, is refused as
  // well.
  if (!(*number >= lowest && *number <= kHighestNumber)) {
    Refuse({NumberRangeMessage(lowest, kHighestNumber)}, control_id);
    return false;
  }
  value = *number;
  return true;
}

bool BatesPageModel::ValidatePage() {
  // Works on a copy and stores it only after every check passes, so a refused page keeps the last
  // accepted values whole. Distance is checked first, so its refusal is the one that takes the
  // focus.
  Values taken = values_;
  if (!TakeNumber(fields_.distance, bates_controls::kDistance, kLowestDistance, taken.distance_inches)) return false;
  if (!TakeNumber(fields_.font_size, bates_controls::kFontSize, kSmallestFontSize, taken.font_size)) return false;
  if (fields_.number_text.empty()) {
    Refuse({std::wstring(LoadString(StringId::PleaseEnterStartingNumber)),
            std::wstring(LoadString(StringId::NoNumber)), MessageIcon::kNone},
           bates_controls::kNumberText);
    return false;
  }
  taken.number_text = fields_.number_text;
  taken.dodge = fields_.dodge;
  taken.alternate = fields_.alternate;
  values_ = taken;
  return true;
}

void BatesPageModel::FillStampSettings(StampJob::Settings& settings) const {
  settings.bates_template = WideToUtf8(values_.number_text);
  settings.location_code = GetLocationCode();
  // A stored alternate flag is dropped when the location has no side, such as Top Center.
  settings.alternate = values_.alternate && IsAlternateEnabled();
  // Inches to points: the default 0.2 inch gives 14.4 points.
  settings.distance_in_points = values_.distance_inches * kPointsPerInch;
  // The font comes straight from the field, not from the checked values, limited to the standard
  // fonts.
  settings.font_index = ShownIndex(fields_.font, kBaseFontCount);
  settings.font_size_in_points = values_.font_size;
  settings.dodge = values_.dodge;
}

std::optional<PageMessage> BatesPageModel::StampAndPrintRefusal(std::size_t rows) {
  if (rows == 1) return std::nullopt;
  const StringId text = rows == 0 ? StringId::NoDocuments : StringId::TooManyDocuments;
  return PageMessage{std::wstring(LoadString(text)), std::wstring(LoadString(StringId::CantPrint)), MessageIcon::kNone};
}

void BatesPageModel::BindFields(PageStateBinder& binder) {
  // A load needs every key present and of its type, and stops at the first one that is missing or
  // mistyped.
  binder.Bind("Distance", fields_.distance);
  binder.Bind("FontSize", fields_.font_size);
  binder.Bind("NumberText", fields_.number_text);
  binder.Bind("DoNumberDodge", fields_.dodge);
  binder.Bind("DoAlternate", fields_.alternate);
  binder.Bind("FontName", fields_.font);
  binder.Bind("Location", fields_.location);
}

void BatesPageModel::ShowLoadedFields() {
  fields_.font = ShownIndex(fields_.font, kBaseFontCount);
  fields_.location = ShownIndex(fields_.location, kLocations.size());
  feedback_.ShowModel();
}

void BatesPageModel::LoadState(nlohmann::json& section) {
  PageStateBinder binder(section, StateDirection::kLoad);
  try {
    BindFields(binder);
  } catch (...) {
    // What loaded before the fault stays loaded, and shows.
    ShowLoadedFields();
    throw;
  }
  // A load changes only the fields; the checked values change at the next ValidatePage.
  ShowLoadedFields();
}

void BatesPageModel::SaveState(nlohmann::json& section) {
  PageStateBinder binder(section, StateDirection::kSave);
  BindFields(binder);
}

}  // namespace deskmill
