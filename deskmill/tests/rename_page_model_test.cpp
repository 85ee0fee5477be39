/*
 * Drives RenamePageModel through a stub Bates page, whose NumberText returns a settable string,
 * and a RecordingFeedback that keeps the messages and focused controls the page reports. Each
 * side, pages and documents, has numbered choices plus a custom box. RefreshOptions rebuilds the
 * choices from the current Bates text, and ChooseOption and BoxChanged pick the current choice.
 * The templates, ValidatePage, SaveState and FillStampSettings read that choice, and LoadState
 * sets it. A changed stub text reaches the options through RefreshOptions, or through
 * FillStampSettings, which is handed the text.
 */
#include "deskmill/src/core/pages/rename_page_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "deskmill/src/core/templates/stamp_template.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/recording_feedback.h"

namespace deskmill {
namespace {

using testing::RecordingFeedback;

// The Bates page as the Rename page sees it: only its template.
class BatesTemplate : public BatesSettingsRole {
 public:
  // Every check passes and nothing is added to the stamp settings, so only `text` changes what the
  // page under test sees.
  bool ValidatePage() override { return true; }
  std::wstring NumberText() const override { return text; }
  void FillStampSettings(StampJob::Settings&) const override {}

  // Read through NumberText. Tests reassign it and then rebuild; before the first rebuild, the
  // captions are the design's rather than this text's.
  std::wstring text = L"Tolliver vs. Tolliver\r\n000001";
};

// One option button's number, visibility and caption, compared as a whole in expectations.
struct Shown {
  int number;
  bool shown;
  std::wstring caption;
  friend bool operator==(const Shown&, const Shown&) = default;
};

// Choices numbered 0 and the two custom box controls are left out, so index 0 holds option 1 on
// each side.
std::vector<Shown> Buttons(const RenamePageModel& page, RenameSide side) {
  std::vector<Shown> buttons;
  for (const RenameChoice& choice : page.Choices(side))
    if (choice.number != 0 && choice.control_id != rename_controls::kCustomPage &&
        choice.control_id != rename_controls::kCustomDocument)
      buttons.push_back({choice.number, choice.shown, choice.caption});
  return buttons;
}

class RenamePage : public ::testing::Test {
 protected:
  // nlohmann::json objects keep their keys sorted, which fixes the key order of the strings
  // compared below.
  std::string SavedSection() {
    nlohmann::json section;
    page_.SaveState(section);
    return section.dump();
  }

  BatesTemplate bates_;
  RecordingFeedback feedback_;
  // Declared after bates_ and feedback_, so both are constructed before the model takes references
  // to them.
  RenamePageModel page_{bates_, feedback_};
};

// Before any RefreshOptions, the captions are the design's ("Morrow vs. Morrow"), not drawn from
// the stub's text. No option is current, so both templates are empty and the section stores zeros
// and empty strings.
TEST_F(RenamePage, StartsWithoutRenamingAndTheDesignsCaptions) {
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kPages), 0);
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kDocuments), 0);
  EXPECT_EQ(Buttons(page_, RenameSide::kPages)[1], (Shown{2, true, L"Morrow vs. Morrow 000001"}));
  EXPECT_EQ(page_.PageRenameTemplate(), "");
  EXPECT_EQ(page_.DocumentRenameTemplate(), "");
  EXPECT_EQ(SavedSection(), R"({"RenameDoc":0,"RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""})");
}

// Captions show what each option produces for the current text: the document captions replace the
// first and last codes with 000123 and 000124.
TEST_F(RenamePage, CaptionsShowWhatEachOptionProduces) {
  bates_.text = L"Smith & Jones\r\n  ABC-000123  ";
  page_.RefreshOptions();
  const std::vector<Shown> pages = {{1, true, L"000123"}, {2, true, L"ABC-000123"}};
  EXPECT_EQ(Buttons(page_, RenameSide::kPages), pages);
  const std::vector<Shown> documents = {
      {1, true, L"000123"},           {2, true, L"000123-000124"},     {3, true, L"ABC-000123"},
      {4, true, L"ABC-000123-000124"}, {5, true, L"000123 ABC- "},      {6, true, L"000123-000124 ABC- "},
  };
  EXPECT_EQ(Buttons(page_, RenameSide::kDocuments), documents);

  bates_.text = L"Smith & Jones 000123";
  page_.RefreshOptions();
  EXPECT_EQ(Buttons(page_, RenameSide::kPages)[1], (Shown{2, true, L"Smith && Jones 000123"}))
      << "an \"&\" shows as itself, never as a mnemonic";
}

// The chosen option's template keeps the width of the found number, so the text 000042 yields
// [first-bates:000042] and a last of 000043.
TEST_F(RenamePage, ChoosingAnOptionShowsItsTemplateInTheBox) {
  page_.RefreshOptions();
  page_.ChooseOption(RenameSide::kDocuments, 2);
  EXPECT_EQ(page_.BoxText(RenameSide::kDocuments), L"[no-bates-number][first-bates:000001]-[last-bates:000002]");
  EXPECT_EQ(page_.DocumentRenameTemplate(), "[no-bates-number][first-bates:000001]-[last-bates:000002]");
  // A changed Bates template changes the option, and the box follows.
  bates_.text = L"000042";
  page_.RefreshOptions();
  EXPECT_EQ(page_.BoxText(RenameSide::kDocuments), L"[no-bates-number][first-bates:000042]-[last-bates:000043]");
}

// A text without a number hides every numbered option, and a choice made earlier on either side
// falls back to 0 with an empty box.
TEST_F(RenamePage, ATemplateWithoutABatesNumberHidesTheOptionsAndFallsBack) {
  page_.RefreshOptions();
  page_.ChooseOption(RenameSide::kPages, 1);
  page_.ChooseOption(RenameSide::kDocuments, 2);
  bates_.text = L"Draft copy";
  page_.RefreshOptions();
  for (const RenameSide side : {RenameSide::kPages, RenameSide::kDocuments}) {
    for (const Shown& button : Buttons(page_, side)) EXPECT_FALSE(button.shown) << button.number;
    EXPECT_EQ(page_.CurrentNumber(side), 0);
    EXPECT_EQ(page_.BoxText(side), L"");
  }
}

// Typing switches the side to choice 7, the custom one. The template used is the text trimmed of
// spaces and line breaks, while the box and the saved section keep it as typed. Turning Advanced
// off resets both sides to 0, though only the pages box was typed in under it.
TEST_F(RenamePage, TypingChoosesTheCustomTemplateAndAdvancedOffLeavesIt) {
  page_.RefreshOptions();
  page_.ChooseOption(RenameSide::kDocuments, 1);
  page_.BoxChanged(RenameSide::kDocuments, L" Brief [bates-number] \r\n");
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kDocuments), 7);
  EXPECT_EQ(page_.DocumentRenameTemplate(), "Brief [bates-number]");
  EXPECT_EQ(SavedSection(),
            R"({"RenameDoc":7,"RenameDocCustom":" Brief [bates-number] \r\n","RenamePage":0,"RenamePageCustom":""})");
  // A rebuild keeps a custom template as typed.
  page_.RefreshOptions();
  EXPECT_EQ(page_.BoxText(RenameSide::kDocuments), L" Brief [bates-number] \r\n");

  page_.SetAdvanced(true);
  page_.BoxChanged(RenameSide::kPages, L"P-[page-number]");
  page_.SetAdvanced(false);
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kPages), 0);
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kDocuments), 0);
  EXPECT_EQ(page_.PageRenameTemplate(), "");
}

// Each case builds its own page and feedback, so a message from one case is never counted in the
// next. Empty and blank boxes pass. Typed digits such as "Brief 000001" after [no-bates-number] do
// not count as a number code, and a lone [page-number] is refused as well.
TEST_F(RenamePage, DocumentTemplatesAreCheckedBeforeARun) {
  struct Case {
    std::wstring_view box;
    std::optional<std::wstring_view> refusal;
  };
  const Case cases[] = {
      {L"", {}},
      {L" \r\n\t", {}},
      {L"[file-name] stamped", {}},
      {L"Brief [bates-number]", {}},
      {L"[doc-number:01]", {}},
      {L"[file-name]: Exhibit", L"File names cannot contain the : character."},
      {L"[first-bates:000001]|x", L"File names cannot contain the | character."},
      {L"../[bates-number]", L"File names cannot contain the / character."},
      {L"Brief\r\n[bates-number]", L"File names cannot contain the line break character."},
      {L"[bates-number]\tx", L"File names cannot contain the tab character."},
      {L"[no-bates-number]Brief 000001", L"The file name must have a page number or [file-name] code."},
      {L"[page-number]", L"The file name must have a page number or [file-name] code."},
  };
  for (const Case& c : cases) {
    // Each wide character is narrowed to a char to name the case; every box here is ASCII.
    SCOPED_TRACE(std::string(c.box.begin(), c.box.end()));
    RecordingFeedback feedback;
    RenamePageModel page(bates_, feedback);
    page.BoxChanged(RenameSide::kDocuments, c.box);
    // A refusal returns false and must give exactly one warning, captioned "Can't rename files.",
    // and focus the document box once.
    EXPECT_EQ(page.ValidatePage(), !c.refusal);
    if (c.refusal) {
      ASSERT_EQ(feedback.messages.size(), 1u);
      EXPECT_EQ(feedback.messages[0], (PageMessage{std::wstring(*c.refusal), L"Can't rename files.", MessageIcon::kWarning}));
      EXPECT_EQ(feedback.focused, std::vector<int>{rename_controls::kDocumentBox});
    }
  }
  // The page template names no file: what a file name may not hold is fine in a label.
  RenamePageModel page(bates_, feedback_);
  // The same characters refused in a file name pass in a page label.
  page.BoxChanged(RenameSide::kPages, L"a/b:c");
  EXPECT_TRUE(page.ValidatePage());
}

// A page label is one line: a line break typed or pasted into the page box, or brought by
// a document list, is refused before a run as a document template's would be.
TEST_F(RenamePage, PageTemplatesAreCheckedForControlCharacters) {
  struct Case {
    std::wstring_view box;
    std::optional<std::wstring_view> refusal;
  };
  const Case cases[] = {
      {L"Exhibit A", {}},
      {L" 000001\r\n", {}},
      {L"P[page-number] of [doc-number]: \"x\" <y> | \\", {}},
      {L"Exhibit\r\n[bates-number]", L"Page names cannot contain the line break character."},
      {L"Exhibit\n[bates-number]", L"Page names cannot contain the line break character."},
      {L"A\t[page-number]", L"Page names cannot contain the tab character."},
      {L"[bates-number]\x1b", L"Page names cannot contain the U+001B character."},
  };
  // Quotes, angle brackets, bars and backslashes pass in a label, and so does a line break at the
  // very end. A break or tab inside the text and the ESC character are refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.box));
    RecordingFeedback feedback;
    RenamePageModel page(bates_, feedback);
    page.BoxChanged(RenameSide::kPages, c.box);
    // A document template refused too is not reached: one message, for the page box.
    page.BoxChanged(RenameSide::kDocuments, L"x:[bates-number]");
    // Every case fails: a passing page label leaves the refused document template to fail the
    // check.
    EXPECT_FALSE(page.ValidatePage());
    ASSERT_EQ(feedback.messages.size(), 1u);
    if (c.refusal) {
      EXPECT_EQ(feedback.messages[0], (PageMessage{std::wstring(*c.refusal), L"Can't rename pages.", MessageIcon::kWarning}));
      EXPECT_EQ(feedback.focused, std::vector<int>{rename_controls::kPageBox});
    } else {
      EXPECT_EQ(feedback.messages[0].caption, L"Can't rename files.");
      EXPECT_EQ(feedback.focused, std::vector<int>{rename_controls::kDocumentBox});
    }
  }
}

// Every option a Bates template offers passes the same check, whatever its text holds.
TEST_F(RenamePage, DerivedDocumentOptionsAlwaysPassTheCheck) {
  // The texts hold slashes, colons, quotes, angle brackets, bars, backslashes, ".." and CRLF.
  // Every shown option other than 0 and the custom 7 is chosen in turn and must pass the same
  // ValidatePage that typed text goes through.
  for (const std::wstring_view text : {L"A/B: \"x\" <1> | 000001 \\ ../..", L"../../etc/passwd 000001\r\n..", L"[file-name]/x"}) {
    bates_.text = std::wstring(text);
    page_.RefreshOptions();
    for (const RenameChoice& choice : page_.Choices(RenameSide::kDocuments)) {
      if (choice.number == 0 || choice.number == 7 || !choice.shown) continue;
      page_.ChooseOption(RenameSide::kDocuments, choice.number);
      EXPECT_TRUE(page_.ValidatePage()) << choice.template_text;
    }
  }
}

TEST_F(RenamePage, LoadingChoosesTheStoredOptions) {
  nlohmann::json section = nlohmann::json::parse(
      R"({"RenameDoc":3,"RenameDocCustom":"X [bates-number]","RenamePage":3,"RenamePageCustom":"P[page-number]"})");
  page_.LoadState(section);
  // The stored custom page template is current; the document option 3 is chosen before
  // any rebuild, with its design caption, and gets its template at the next one.
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kPages), 3);
  EXPECT_EQ(page_.PageRenameTemplate(), "P[page-number]");
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kDocuments), 3);
  EXPECT_EQ(Buttons(page_, RenameSide::kDocuments)[2].caption, L"Morrow vs. Morrow 000001");
  EXPECT_EQ(page_.DocumentRenameTemplate(), "");
  bates_.text = L"Case 12 ABC-000123";
  StampJob::Settings settings;
  // FillStampSettings rebuilds the options from the text it is given. Document option 3 thereby
  // gets "Case 12 ABC-" before a width-six first code taken from 000123, the box shows the same
  // text, and the page template stays the loaded custom one.
  page_.FillStampSettings(bates_.text, settings);
  EXPECT_EQ(settings.document_rename_template, "Case 12 ABC-[no-bates-number][first-bates:000123]");
  EXPECT_EQ(settings.page_rename_template, "P[page-number]");
  EXPECT_EQ(page_.BoxText(RenameSide::kDocuments), L"Case 12 ABC-[no-bates-number][first-bates:000123]");

  nlohmann::json unknown = nlohmann::json::parse(
      R"({"RenameDoc":12,"RenameDocCustom":"","RenamePage":-1,"RenamePageCustom":"Q"})");
  // A document number of 12 has no option and a page number of -1 is taken as none. Page choice 3
  // stays current, now with the loaded custom text Q as its template.
  page_.LoadState(unknown);
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kDocuments), 7) << "a number with no option leaves the loaded box current";
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kPages), 3);
  EXPECT_EQ(page_.PageRenameTemplate(), "Q");
}

// Each section lacks a key, holds a number as a string, or is null. LoadState must throw, and
// SavedSection must match its earlier value byte for byte, so a section that does not read whole
// changes nothing.
TEST_F(RenamePage, AFaultySectionChangesNothing) {
  page_.BoxChanged(RenameSide::kDocuments, L"[bates-number]");
  const std::string before = SavedSection();
  for (const char* text : {R"({"RenameDoc":0,"RenameDocCustom":"","RenamePage":0})",
                           R"({"RenameDoc":"0","RenameDocCustom":"","RenamePage":0,"RenamePageCustom":""})", "null"}) {
    nlohmann::json section = nlohmann::json::parse(text);
    EXPECT_ANY_THROW(page_.LoadState(section)) << text;
    EXPECT_EQ(SavedSection(), before) << text;
  }
}

// A crafted document list reaches a run only through the page's check.
TEST_F(RenamePage, ACraftedListIsCheckedLikeTypedText) {
  // Document choice 7 with a relative path, and page choice 3 with a CRLF label, both load without
  // complaint. Only ValidatePage refuses them, with the message typed text would get.
  nlohmann::json section = nlohmann::json::parse(
      R"({"RenameDoc":7,"RenameDocCustom":"../../outside/[bates-number]","RenamePage":0,"RenamePageCustom":""})");
  page_.LoadState(section);
  EXPECT_EQ(page_.CurrentNumber(RenameSide::kDocuments), 7);
  EXPECT_FALSE(page_.ValidatePage());
  EXPECT_EQ(feedback_.messages.at(0).text, L"File names cannot contain the / character.");

  nlohmann::json page_section = nlohmann::json::parse(
      R"({"RenameDoc":0,"RenameDocCustom":"","RenamePage":3,"RenamePageCustom":"Exhibit\r\n[page-number]"})");
  RecordingFeedback feedback;
  RenamePageModel page(bates_, feedback);
  page.LoadState(page_section);
  EXPECT_FALSE(page.ValidatePage());
  EXPECT_EQ(feedback.messages.at(0).text, L"Page names cannot contain the line break character.");
}

}  // namespace
}  // namespace deskmill
