/*
 * Builds 3000 random runs from generated templates, locations, fonts and page counts, and checks
 * each StampJob against a model built alongside it. A run whose Bates or document numbers would
 * pass the int64 maximum must be refused by SetRunTotals. Every other run builds one request per
 * document with BuildStampRequest. Labels, stamp texts, locations, range fields, range text and
 * the new document name are then compared with a StampTemplate and TemplateCounters parsed from
 * the same Bates text. Afterwards the model's own Bates number and the job's counters both
 * advance, and at the end of the run they must agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "deskmill/src/core/documents/file_names.h"
#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/runs/stamp_request.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"
#include "platform/src/file_name.h"

namespace deskmill {
namespace {

// Templates built from the pieces users type and the mistakes they make: codes with
// and without starting values, malformed codes, digit runs of every length, line
// breaks, bytes above 127 and characters no file name may hold.
class TemplateGenerator {
 public:
  // The generator keeps a reference, so each draw advances the one engine owned by the test and
  // the whole sequence follows from its seed.
  explicit TemplateGenerator(std::mt19937_64& random) : random_(random) {}

  std::string Next() {
    std::string text;
    // Zero pieces are possible, so empty templates are drawn too.
    const int pieces = Pick(0, 6);
    for (int i = 0; i < pieces; ++i) text += Piece();
    return text;
  }

  // Both bounds are inclusive, as uniform_int_distribution defines them.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Pick(0, 9));
    return digits;
  }

  std::string Piece() {
    static const char* const kFixed[] = {
        "ABC-", " ", "Page ", "\r\n", "\t", "[", "]", ":", "/", "\\", "\xC3\xA9", "\xFF", "[bates-number]",
        "[bates-number", "[Bates-Number]", "[page-number]", "[page-count]", "[doc-count]", "[bates-count]",
        "[first-bates]", "[last-page]", "[file-name]", "[no-bates-number]", "[doc-number:12a]", "[doc-number:]",
    };
    // Cases 0 to 2 build codes and digit runs with random digits; 3 and 4 both fall to the fixed
    // table, so a fixed piece comes up in about two draws of five.
    switch (Pick(0, 4)) {
      // Zero to eight digits, so "[bates-number:]" with no starting value is drawn as well.
      case 0: return "[bates-number:" + Digits(Pick(0, 8)) + "]";
      case 1: return Digits(Pick(1, 9));
      case 2: return "[" + std::string(Pick(0, 1) ? "doc-number:" : "page-number:") + Digits(Pick(1, 4)) + "]";
      // The upper bound is size minus one because Pick includes it.
      default: return kFixed[Pick(0, std::size(kFixed) - 1)];
    }
  }

  std::mt19937_64& random_;
};

// Across the documents of a run, the stamped pages carry the numbers start, start + 1,
// start + 2, ... with none left out and none used twice, whatever the templates say.
TEST(StampJobProperty, ConsecutiveDocumentsGetConsecutiveBatesNumbers) {
  std::mt19937_64 random(20240611);
  TemplateGenerator generate(random);
  constexpr int kLocationCodes[] = {kTopLeft, kTopCenter, kTopRight, kBottomLeft, kBottomCenter, kBottomRight};
  int runs_checked = 0;
  int runs_refused = 0;
  int names_refused = 0;
  for (int run = 0; run < 3000; ++run) {
    StampJob::Settings settings;
    settings.bates_template = generate.Next();
    // In about one run in ten the template ends with a Bates starting value within 40 of the int64
    // maximum, so some runs cannot fit their pages and must be refused.
    if (generate.Pick(0, 9) == 0) settings.bates_template += "[bates-number:" + std::to_string(
        std::numeric_limits<std::int64_t>::max() - generate.Pick(0, 40)) + "]";
    settings.location_code = kLocationCodes[generate.Pick(0, 5)];
    // Alternation is drawn only when the code's low two bits are not both zero; the expected
    // location below mirrors by flipping those bits with ^ 3.
    settings.alternate = (settings.location_code & 3) != 0 && generate.Pick(0, 1) == 1;
    settings.font_index = generate.Pick(0, 11);
    settings.font_size_in_points = 10;
    settings.page_rename_template = "[bates-number]";
    settings.document_rename_template = generate.Next();
    settings.first_pages_only = generate.Pick(0, 3) == 0;
    SCOPED_TRACE("Bates template \"" + settings.bates_template + "\", rename \"" +
                 settings.document_rename_template + "\"");

    StampJob job(settings);
    std::vector<std::int32_t> page_counts(static_cast<std::size_t>(generate.Pick(1, 5)));
    std::int64_t total_pages = 0;
    // Each count is drawn in 0..12 and summed in one step, so documents with no pages occur.
    for (std::int32_t& count : page_counts) total_pages += count = generate.Pick(0, 12);
    // The start is read from the job after parsing, so the model follows whatever starting value
    // the parser chose.
    const std::int64_t start = job.counters().Get(kBatesNumber);
    const std::int64_t first_document = job.counters().Get(kDocNumber);
    // Written as start <= max - total so the check itself cannot overflow; the document number
    // needs room for one step per document.
    const bool fits = start <= std::numeric_limits<std::int64_t>::max() - total_pages &&
                      first_document <= std::numeric_limits<std::int64_t>::max() -
                                            static_cast<std::int64_t>(page_counts.size());
    if (!fits) {
      EXPECT_THROW(job.SetRunTotals(static_cast<std::int32_t>(page_counts.size()), total_pages),
                   CounterOverflowError);
      ++runs_refused;
      continue;
    }
    job.SetRunTotals(static_cast<std::int32_t>(page_counts.size()), total_pages);
    ++runs_checked;

    std::int64_t next = start;
    for (const std::int32_t pages : page_counts) {
      numbrell::RequestWrapper wrapper;
      BuildStampRequest(job, L"/cases/Exhibit.pdf", pages, wrapper);
      const numbrell::StampRequest& request = wrapper.stamp();
      // With first_pages_only a document gets one stamp if it has any pages and none otherwise,
      // for example 1 for 7 pages and 0 for 0.
      const int stamped = settings.first_pages_only ? std::min(pages, 1) : pages;
      ASSERT_EQ(request.stamp_specs_size(), stamped);
      ASSERT_EQ(request.page_labels_size(), stamped);

      TemplateCounters expected;
      StampTemplate bates;
      // A separate parse of the same text gives an independent counter set; the run totals and the
      // document number are copied from the job, so only page numbering is compared.
      bates.Parse(settings.bates_template, expected);
      expected.Set(kBatesCount, job.counters().Get(kBatesCount));
      expected.Set(kDocCount, job.counters().Get(kDocCount));
      // The model starts the document from its own next, not from the job's counter, so a skipped
      // or repeated number in the job shows as a mismatch.
      expected.StartDocument("/cases/Exhibit.pdf", next, pages, job.counters().Get(kDocNumber));
      for (int page = 0; page < stamped; ++page) {
        // The page-rename template is a bare "[bates-number]" with no width, so each label is the
        // plain decimal number.
        EXPECT_EQ(request.page_labels(page).label(), std::to_string(next + page));
        EXPECT_EQ(request.stamp_specs(page).text(), bates.Render(expected));
        // Zero-based pages 1, 3, ... are the second, fourth, ... pages, where an alternating job
        // flips the code's low two bits.
        const int location = page % 2 == 1 && settings.alternate ? settings.location_code ^ 3 : settings.location_code;
        EXPECT_EQ(request.stamp_specs(page).location(), LocationOfCode(location));
        expected.AdvancePage();
      }
      // The range fields are filled only when the template has a Bates code, and the end covers
      // every page even when only the first was stamped.
      if (bates.HasKind(kBatesNumber)) {
        EXPECT_EQ(request.tolk_bates_num_begin(), std::to_string(next));
        EXPECT_EQ(request.tolk_bates_num_end(), std::to_string(next + pages - 1));
      } else {
        EXPECT_EQ(request.tolk_bates_num_begin(), "");
      }
      // The range text spans only stamped pages and ends in a space; with none stamped it runs
      // from next to next - 1.
      EXPECT_EQ(job.BatesRangeText(), bates.FormatNumber(next) + "-" + bates.FormatNumber(next + stamped - 1) + " ");
      try {
        const std::wstring name = job.NewDocumentName(L".pdf");
        // An empty name means the document keeps its own name; any other result must be a plain
        // file name with no control character.
        EXPECT_TRUE(name.empty() || (platform::is_plain_file_name(WideToUtf8(name)) && !HoldsControlCharacter(name)));
      } catch (const InvalidDocumentNameError&) {
        const std::string& rename = settings.document_rename_template;
        // A refusal passes only when the rename template holds a slash, a backslash, a control
        // character or DEL.
        EXPECT_TRUE(rename.find_first_of("/\\") != std::string::npos ||
                    std::ranges::any_of(rename, [](char c) { return IsControlChar(c) || c == 0x7F; }));
        ++names_refused;
      }
      // The job advances by stamped pages, not by page count, so next does the same and must match
      // the job's counter once the run ends.
      next += stamped;
      job.counters().AdvanceDocument();
    }
    EXPECT_EQ(job.counters().Get(kBatesNumber), next);
  }
  // These lower bounds show that the draws reach the accepted, refused and renamed paths often
  // enough to matter.
  EXPECT_GT(runs_checked, 2000);
  EXPECT_GT(runs_refused, 10);
  EXPECT_GT(names_refused, 10);
}

}  // namespace
}  // namespace deskmill
