#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/fonts/fontsizer.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/templates/stamp_template.h"
#include "deskmill/src/core/templates/template_counters.h"
#include "deskmill/src/core/fonts/winansi_text.h"

namespace deskmill {

// A document's first and last Bates number as the stamp request and the run's CSV
// text carry them; both empty when the Bates template numbers nothing.
struct BatesNumberRange {
  std::string first;
  std::string last;

  friend bool operator==(const BatesNumberRange&, const BatesNumberRange&) = default;
};

// Thrown for a rendered document name that could reach outside the document's folder
// or name no file at all; the document is then not renamed and not saved.
class InvalidDocumentNameError : public DesktopError<ErrorKind::kRefused> {
 public:
  using DesktopError::DesktopError;
};

// What one page of a document is given: its stamp's text and place, and its page label
// (empty when pages keep their labels).
struct NumberedPage {
  std::string text;
  std::string label;
  int location_code;
};

// The settings of one stamp run or label sheet, and the counters that number its
// documents one after another.
class StampJob {
 public:
  struct Settings {
    std::string bates_template;
    int location_code = 0;
    // Exchanges left and right on every other page; only for a left or right code.
    bool alternate = false;
    double distance_in_points = 0;
    int font_index = 0;
    double font_size_in_points = 0;
    bool dodge = false;
    std::string page_rename_template;
    std::string document_rename_template;
    bool first_pages_only = false;
  };

  // Throws NoSuchBaseFontException for a font index outside 0 to 11.
  explicit StampJob(const Settings& settings);

  // Sets the Bates count and document count of the whole run. Throws
  // CounterOverflowError when the run's numbers would pass the 64-bit range, so that
  // such a run never starts.
  void SetRunTotals(std::int32_t documents, std::int64_t pages);

  void BeginDocument(std::wstring_view path, std::int32_t page_count);
  // How many of a document of `page_count` pages are stamped: all, or the first alone.
  std::int32_t StampedPages(std::int32_t page_count) const;
  // The page the counters stand at, which then move on to the next page.
  NumberedPage NumberPage();
  // Moves the counters past the stamped pages of the document last begun as though
  // each were numbered, for a document dropped before it was sent.
  void UseUpDocumentNumbers(std::int32_t stamped_pages);

  // The characters of the texts numbered since the document began that the standard
  // fonts cannot show, which the server draws as "?".
  const UnshownCharacters& unshownCharacters() const { return unshown_; }

  // For the document last begun.
  BatesNumberRange GetBatesNumberRange() const;
  // The first and the last number actually stamped, for the run log.
  std::string BatesRangeText() const;
  // The document's new file name with `extension`, empty when it keeps its name.
  // Throws InvalidDocumentNameError for a name that is not one plain file name.
  std::wstring NewDocumentName(std::wstring_view extension) const;
  // Numbers the document last begun again from its first page.
  void RewindToDocumentStart();

  // The next page or label, whose stamp may sit on the other side.
  void AdvanceLocation() { on_even_page_ = !on_even_page_; }
  int currentLocation() const { return placement_.CodeOnPage(on_even_page_); }
  double distance() const { return distance_; }
  void SetDistance(double points) { distance_ = points; }
  bool dodge() const { return dodge_; }
  void ClearDodge() { dodge_ = false; }
  double fontSize() const { return font_size_; }
  const FontMetrics& fontMetrics() const { return *font_metrics_; }
  bool renamesDocuments() const { return !document_rename_template_.text().empty(); }
  bool renamesPages() const { return !page_rename_template_.text().empty(); }

  TemplateCounters& counters() { return counters_; }
  const TemplateCounters& counters() const { return counters_; }
  const StampTemplate& batesTemplate() const { return bates_template_; }
  const FontSizer& fontSizer() const { return font_sizer_; }

 private:
  double distance_;
  const FontMetrics* font_metrics_;
  double font_size_;
  FontSizer font_sizer_;
  StampPlacement placement_;
  bool on_even_page_ = false;
  bool dodge_;
  bool first_pages_only_;
  TemplateCounters counters_;
  StampTemplate bates_template_;
  StampTemplate page_rename_template_;
  StampTemplate document_rename_template_;
  UnshownCharacters unshown_;
};

}  // namespace deskmill
