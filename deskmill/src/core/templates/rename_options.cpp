/*
 * Checks a parsed template for use as a rename pattern and builds the numbered option lists of the
 * Rename page. The check renders the template once with default counters and tests each character
 * of the result. The option builders work from the first Bates-number segment, the trimmed line
 * around it and the whole text collapsed onto one line. Without a Bates number they offer one
 * fallback option. Each option keeps a fixed number, so options that do not apply are left out
 * rather than renumbered.
 */
#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/templates/padded_number.h"
#include "deskmill/src/core/templates/stamp_template.h"
#include "deskmill/src/core/templates/template_text.h"
#include "deskmill/src/core/app/text.h"

namespace deskmill {
namespace {

constexpr std::string_view kNoBatesNumberHead = "[no-bates-number]";

// The range comes from LineOf over the same text, so it lies inside it.
std::string_view Stretch(std::string_view text, TextRange range) {
  return text.substr(range.begin, range.end - range.begin);
}

}  // namespace

RenameCheck StampTemplate::CheckRenameTemplate(RenameTarget target) const {
  // An all-blank template was emptied by Parse and is reported usable.
  if (text_.empty()) return {};
  const bool names_files = target == RenameTarget::kFileNames;
  const bool varies = HasKind(kBatesNumber) || HasKind(kDocNumber) || HasKind(kFirstBates) ||
                      HasKind(kLastBates) || HasKind(kFileNameCode);
  // A file-name template with none of these codes would give each document the same name; page
  // labels may repeat.
  if (names_files && !varies) return {RenameVerdict::kSameForEveryDocument, 0};
  // Rendered first, so that the ":" of a code with a starting value is never reported.
  const std::string sample = Render(TemplateCounters());
  // Default counters set every number to 1 (the last Bates number to 2) and leave the file name
  // empty, so the sample holds only literal text and padded digits.
  for (const char c : sample)
    if (names_files ? IsInvalidFileNameChar(c) : IsControlChar(c)) return {RenameVerdict::kInvalidCharacter, c};
  return {};
}

std::vector<RenameOption> StampTemplate::PageRenameOptions() const {
  const TemplateSegment* bates = FirstOfKind(kBatesNumber);
  if (bates == nullptr) {
    const TemplateSegment* page = FirstOfKind(kPageNumber);
    // Without a Bates number or a page number, only option 3 is offered, as a bare Bates-number
    // code.
    if (page == nullptr) return {{3, "[bates-number]"}};
    return {{3, std::string(Stretch(text_, LineOf(text_, *page)))}};
  }
  std::vector<RenameOption> options{{1, std::string(SegmentText(*bates))}};
  const TextRange line = LineOf(text_, *bates);
  // Option 2, the trimmed line, is offered only when the line holds more than the Bates segment;
  // otherwise it would repeat option 1.
  if (line.end - line.begin > bates->end - bates->begin) options.emplace_back(2, Stretch(text_, line));
  options.emplace_back(3, CollapsedText(text_));
  return options;
}

std::vector<RenameOption> StampTemplate::DocumentRenameOptions(const TemplateCounters& counters) const {
  const TemplateSegment* bates = FirstOfKind(kBatesNumber);
  if (bates == nullptr) {
    const TemplateSegment* file_name = FirstOfKind(kFileNameCode);
    if (file_name == nullptr) return {{7, "[first-number]-[last-number]"}};
    return {{7, std::string(Stretch(text_, LineOf(text_, *file_name)))}};
  }
  // The digits written into the codes carry the width; the values come from the
  // counters when the option is rendered. The head keeps digits of the surrounding
  // literal text from being taken for a Bates number.
  const std::string first_code =
      std::string(kNoBatesNumberHead) + "[first-bates:" + PaddedNumber(counters.Get(kFirstBates), bates->width) + "]";
  // Example: a six-digit Bates number parsed as 1 has first 1 and last 2, giving
  // "[no-bates-number][first-bates:000001]-[last-bates:000002]".
  const std::string range_code =
      first_code + "-[last-bates:" + PaddedNumber(counters.Get(kLastBates), bates->width) + "]";
  std::vector<RenameOption> options{{1, first_code}, {2, range_code}};

  const TextRange line = LineOf(text_, *bates);
  if (line.end - line.begin > bates->end - bates->begin) {
    // The literal text around the number loses the characters barred from file names, but codes
    // inside it keep theirs.
    const std::string prefix = TrimLeftBlanks(CleanedCopy(text_, segments_, line.begin, bates->begin));
    const std::string suffix = TrimRightBlanks(CleanedCopy(text_, segments_, bates->end, line.end));
    options.emplace_back(3, prefix + first_code + suffix);
    options.emplace_back(4, prefix + range_code + suffix);
    const std::string trimmed_prefix = TrimBlanks(prefix);
    // Options 5 and 6 are offered only when text precedes the number, and they move that text
    // behind it.
    if (!trimmed_prefix.empty()) {
      const std::string trimmed_suffix = TrimBlanks(suffix);
      options.emplace_back(5, first_code + " " + trimmed_prefix + " " + trimmed_suffix);
      options.emplace_back(6, range_code + " " + trimmed_prefix + " " + trimmed_suffix);
    }
  }
  options.emplace_back(7, CollapsedText(text_));
  return options;
}

}  // namespace deskmill
