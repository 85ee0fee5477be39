/*
 * Keeps the Rename page's state as two sides, pages and documents, each a list of numbered choices
 * with a current number and the text its template box shows. Radio-button presses, typing and
 * document-list loading all go through ChooseOption and BoxChanged, which keep the box text and
 * the custom choice's template in step. RefreshOptions parses the Bates template, and ApplyOptions
 * rewrites every other choice's template and caption from it, hiding the options the template no
 * longer offers. ValidatePage checks the box texts before a run, and FillStampSettings rebuilds
 * the options first, so the run's templates come from the Bates template it stamps with.
 */
#include "deskmill/src/core/pages/rename_page_model.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/templates/stamp_template.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

using namespace rename_controls;

constexpr std::string_view kRenamePageTarget = "deskmill::rename";

// Builds a shown choice with an empty template and caption; the constructor then gives the button
// choices their captions.
RenameChoice Choice(int number, int control_id) { return {number, control_id, {}, true, {}}; }

// What an option's template gives for the Bates template's own numbers, as a button
// caption: an "&" shows as itself, never as a mnemonic.
std::wstring CaptionOf(const std::string& option_template, const TemplateCounters& counters) {
  // The option is parsed with counters of its own, which are then dropped; rendering uses the
  // Bates template's counters, so a caption shows the numbers the Bates page would give. Doubling
  // each "&" turns "A&B" into "A&&B".
  TemplateCounters own;
  StampTemplate parsed;
  parsed.Parse(option_template, own);
  std::wstring caption;
  for (const wchar_t c : Utf8ToWide(parsed.Render(counters))) {
    caption += c;
    if (c == L'&') caption += L'&';
  }
  return caption;
}

// The page's section of a document-list file.
struct RenameSection {
  // The order of the members matters: SaveState fills this struct by aggregate initialisation as
  // document number, document text, page number, page text.
  int document_number = 0;
  std::wstring document_custom;
  int page_number = 0;
  std::wstring page_custom;

  void Bind(PageStateBinder& binder) {
    binder.Bind("RenameDocCustom", document_custom);
    binder.Bind("RenamePageCustom", page_custom);
    binder.Bind("RenameDoc", document_number);
    binder.Bind("RenamePage", page_number);
  }
};

// A character as a message names it: a control character by what it does or its code
// point, never raw, where a line break would break the message itself.
std::wstring CharacterName(char c) {
  // For example a tab gives "tab" and byte 0x07 gives "U+0007"; the byte goes through unsigned
  // char before it widens, so the code point printed lies between 0 and 255.
  if (c == '\n' || c == '\r') return L"line break";
  if (c == '\t') return L"tab";
  if (!IsControlChar(c)) return Utf8ToWide(std::string(1, c));
  wchar_t code[8];
  std::swprintf(code, std::size(code), L"U+%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
  return code;
}

// An invalid character is named in a message that depends on the side; every other verdict gets
// the single message that a file name needs a number. The caption tells which side could not be
// renamed.
PageMessage RefusalOf(const RenameCheck& check, RenameSide side) {
  const bool pages = side == RenameSide::kPages;
  std::wstring text;
  if (check.verdict == RenameVerdict::kInvalidCharacter) {
    const std::wstring character = CharacterName(check.character);
    text = FormatString(pages ? StringId::InvalidPageNameChar : StringId::InvalidFileNameChar,
                        {std::wstring_view(character)});
  } else {
    text = std::wstring(LoadString(StringId::FileNameNeedsNumber));
  }
  return {std::move(text), std::wstring(LoadString(pages ? StringId::CantRenamePages : StringId::CantRenameFiles)),
          MessageIcon::kWarning};
}

}  // namespace

// On each side the numbers run from 0, no renaming, up to the custom number, which comes last;
// files store the numbers, and the window uses the control ids. Both sides start with choice 0
// current.
RenamePageModel::RenamePageModel(const BatesSettingsRole& bates, PageFeedback& feedback)
    : bates_(bates), feedback_(feedback) {
  pages_.choices = {Choice(0, kNoPageLabels), Choice(1, 1051), Choice(2, 1052), Choice(3, kCustomPage)};
  pages_.custom_number = 3;
  documents_.choices = {Choice(0, kNoNewNames), Choice(1, 1056), Choice(2, 1057), Choice(3, 1058),
                        Choice(4, 1059),        Choice(5, 1060), Choice(6, 1061), Choice(7, kCustomDocument)};
  documents_.custom_number = 7;
  // The buttons keep the captions of the page's design until the first rebuild.
  const wchar_t* const page_captions[] = {L"Don't rename the pages.", L"000001", L"Morrow vs. Morrow 000001"};
  // Only the button choices get captions here; each side's custom choice has no button and keeps
  // an empty caption.
  for (std::size_t i = 0; i < std::size(page_captions); ++i) pages_.choices[i].caption = page_captions[i];
  const wchar_t* const document_captions[] = {L"Don't rename the documents.",
                                              L"000001.pdf",
                                              L"000001-000123.pdf",
                                              L"Morrow vs. Morrow 000001",
                                              L"Morrow vs. Morrow 000001-000123",
                                              L"000001 Morrow vs. Morrow",
                                              L"000001-000123 Morrow vs. Morrow"};
  for (std::size_t i = 0; i < std::size(document_captions); ++i) documents_.choices[i].caption = document_captions[i];
}

// ChooseOption relies on the null result to ignore a number the side does not have.
RenameChoice* RenamePageModel::ChoiceOf(Side& side, int number) {
  const auto found = std::find_if(side.choices.begin(), side.choices.end(),
                                  [number](const RenameChoice& choice) { return choice.number == number; });
  return found == side.choices.end() ? nullptr : &*found;
}

// The match is dereferenced without a check, so `current` must hold a number from `choices`;
// ChooseOption sets only known numbers, and BoxChanged and ApplyOptions set only the custom number
// or 0.
const RenameChoice& RenamePageModel::Current(const Side& side) const {
  return *std::find_if(side.choices.begin(), side.choices.end(),
                       [&side](const RenameChoice& choice) { return choice.number == side.current; });
}

void RenamePageModel::ChooseOption(RenameSide which, int number) {
  Side& side = SideOf(which);
  const RenameChoice* const choice = ChoiceOf(side, number);
  // An unknown number leaves both the current choice and the box as they were.
  if (choice == nullptr) return;
  side.current = number;
  // For the custom choice this brings back the text last typed, because BoxChanged stored it as
  // that choice's template.
  side.box_text = Utf8ToWide(choice->template_text);
  support::log_debug(kRenamePageTarget, "rename choice: {}", choice->control_id);
}

void RenamePageModel::BoxChanged(RenameSide which, std::wstring_view text) {
  Side& side = SideOf(which);
  // Any edit makes the custom choice current, even one that leaves the text equal to an option's
  // template. The typed text is also kept in UTF-8, so choosing an option and then the custom
  // choice again restores it.
  side.current = side.custom_number;
  side.box_text = std::wstring(text);
  ChoiceOf(side, side.custom_number)->template_text = WideToUtf8(text);
  support::log_debug(kRenamePageTarget, "custom {} template: \"{}\"", which == RenameSide::kPages ? "page" : "document",
                     WideToUtf8(side.box_text));
}

void RenamePageModel::ApplyOptions(RenameSide which, const std::vector<RenameOption>& options,
                                   const TemplateCounters& counters) {
  Side& side = SideOf(which);
  for (RenameChoice& choice : side.choices) {
    // "No renaming" and the custom choice keep their own templates.
    if (choice.number == 0 || choice.number == side.custom_number) continue;
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&choice](const RenameOption& o) { return o.first == choice.number; });
    // A vanished option hides its button; if it was current, the side falls back to choice 0, and
    // ChooseOption shows choice 0's template in the box.
    if (option == options.end()) {
      choice.shown = false;
      if (side.current == choice.number) ChooseOption(which, 0);
      continue;
    }
    choice.template_text = option->second;
    choice.caption = CaptionOf(option->second, counters);
    choice.shown = true;
    support::log_debug(kRenamePageTarget, "rename option {}: \"{}\"", choice.control_id, WideToUtf8(choice.caption));
  }
  // The box follows the current choice's (possibly rebuilt) template.
  side.box_text = Utf8ToWide(Current(side).template_text);
}

// Page options come from the template alone, while document options depend on the counters that
// parsing fills; both sides render their captions with the same counters. ShowModel comes last, so
// the window shows both rebuilt sides at once.
void RenamePageModel::RefreshOptions(std::wstring_view bates_template) {
  TemplateCounters counters;
  StampTemplate parsed;
  parsed.Parse(WideToUtf8(bates_template), counters);
  ApplyOptions(RenameSide::kPages, parsed.PageRenameOptions(), counters);
  ApplyOptions(RenameSide::kDocuments, parsed.DocumentRenameOptions(counters), counters);
  feedback_.ShowModel();
}

// With advanced off the template boxes are hidden, so any side whose custom choice was current
// falls back to no renaming; turning it on changes no choice.
void RenamePageModel::SetAdvanced(bool on) {
  advanced_ = on;
  if (!on) {
    for (const RenameSide which : {RenameSide::kPages, RenameSide::kDocuments}) {
      if (SideOf(which).current == SideOf(which).custom_number) ChooseOption(which, 0);
    }
  }
  feedback_.ShowModel();
}

// Blanks at either end never reach the stamp run; ValidatePage trims the box text in the same way
// before it checks it.
std::string RenamePageModel::PageRenameTemplate() const { return TrimBlanks(Current(pages_).template_text); }

std::string RenamePageModel::DocumentRenameTemplate() const {
  return TrimBlanks(Current(documents_).template_text);
}

bool RenamePageModel::ValidatePage() {
  // Both templates are checked by the same rule, each for what it names; the page
  // template first, as the page shows it first.
  for (const RenameSide side : {RenameSide::kPages, RenameSide::kDocuments}) {
    TemplateCounters counters;
    StampTemplate parsed;
    // The box text is checked, not the current choice's template. Each side gets fresh counters,
    // and the first failing side ends the loop, so the document template is checked only once the
    // page template passes.
    parsed.Parse(TrimBlanks(WideToUtf8(SideOf(side).box_text)), counters);
    const RenameCheck check =
        parsed.CheckRenameTemplate(side == RenameSide::kPages ? RenameTarget::kPageLabels : RenameTarget::kFileNames);
    if (check.verdict == RenameVerdict::kUsable) continue;
    feedback_.ShowMessage(RefusalOf(check, side));
    feedback_.FocusControlLater(side == RenameSide::kPages ? kPageBox : kDocumentBox);
    return false;
  }
  return true;
}

// Rebuilds the options from the template the run will stamp with before the current templates are
// read, so a Bates template changed since the page was last shown still gives matching option
// templates.
void RenamePageModel::FillStampSettings(const std::wstring& bates_template, StampJob::Settings& settings) {
  RefreshOptions(bates_template);
  settings.page_rename_template = PageRenameTemplate();
  settings.document_rename_template = DocumentRenameTemplate();
}

void RenamePageModel::LoadState(nlohmann::json& section) {
  // Every member is read before any takes effect, so a faulty section changes nothing.
  RenameSection loaded;
  PageStateBinder binder(section, StateDirection::kLoad);
  loaded.Bind(binder);

  // Text loaded into a box chooses that side's custom template, as typing does; then the
  // stored choice is made, which for a custom number keeps that text.
  BoxChanged(RenameSide::kDocuments, loaded.document_custom);
  BoxChanged(RenameSide::kPages, loaded.page_custom);
  // For example, a loaded document number 7 with the text "X": BoxChanged makes 7 current with the
  // box showing "X", and ChooseOption(7) copies "X" back into the box. A number 2 instead shows
  // option 2's template, while the custom choice still holds "X".
  ChooseOption(RenameSide::kDocuments, loaded.document_number);
  ChooseOption(RenameSide::kPages, loaded.page_number);
  feedback_.ShowModel();
}

void RenamePageModel::SaveState(nlohmann::json& section) {
  RenameSection saved{documents_.current, documents_.box_text, pages_.current, pages_.box_text};
  PageStateBinder binder(section, StateDirection::kSave);
  saved.Bind(binder);
}

}  // namespace deskmill
