#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "deskmill/src/core/app/exceptions.h"
#include "cosforge/src/doc.h"
#include "deskmill/src/core/fonts/fontsizer.h"
#include "deskmill/src/core/templates/stamp_template.h"
#include "deskmill/src/core/templates/template_counters.h"
#include "deskmill/src/core/fonts/winansi_text.h"
#include "protocol/src/bindings.h"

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

// Thrown for a document whose stamps would pass the largest request the server reads
// (a page tree that claims two billion pages); its numbers stay used up.
class StampRequestTooLargeError : public DesktopError<ErrorKind::kRefused> {
 public:
  using DesktopError::DesktopError;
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

  // Throws pdf::NoSuchBaseFontException for a font index outside 0 to 11.
  explicit StampJob(const Settings& settings);

  // Sets the Bates count and document count of the whole run. Throws
  // CounterOverflowError when the run's numbers would pass the 64-bit range, so that
  // such a run never starts.
  void SetRunTotals(std::int32_t documents, std::int64_t pages);

  void BeginDocument(std::wstring_view path, std::int32_t page_count);
  // Begins the document and fills `wrapper` with its "/nbl/stamp" request, moving the
  // counters past the pages stamped. Throws StampRequestTooLargeError, before the request
  // grows past that size, when it would not fit in one frame.
  void BuildStampRequest(std::wstring_view path, std::int32_t page_count, numbrell::RequestWrapper& wrapper);

  // The characters of the last stamp request's texts that the standard fonts cannot
  // show, which the server draws as "?".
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

  // Adds the private data and the stamp font to a new document: the document's file
  // name (`utf8_file_name`, the name the document will have) when documents are
  // renamed, the page-label tree when pages are renamed. Answers the font, or a direct
  // null when the point size is 0.
  Cos::RefCPtr<Cos::Obj> PrepareDocument(Cos::Doc& document, std::string_view utf8_file_name);

  // The next page or label: left and right change places when the job alternates.
  void AdvanceLocation() {
    if (alternate_) current_location_ ^= 3;
  }
  int currentLocation() const { return current_location_; }
  double distance() const { return distance_; }
  void SetDistance(double points) { distance_ = points; }
  void ClearDodge() { dodge_ = false; }
  const pdf::FontMetrics& fontMetrics() const { return *font_metrics_; }
  // The page-label array of the document last prepared; empty in a copy.
  const Cos::RefCPtr<Cos::Obj>& pageLabelObject() const { return page_label_object_.object; }

  TemplateCounters& counters() { return counters_; }
  const TemplateCounters& counters() const { return counters_; }
  const StampTemplate& batesTemplate() const { return bates_template_; }
  const FontSizer& fontSizer() const { return font_sizer_; }

 private:
  // A reference into one document, which a copy of the job (a snapshot to rewind to)
  // must not share.
  struct DocumentObject {
    DocumentObject() = default;
    DocumentObject(const DocumentObject&) {}
    DocumentObject& operator=(const DocumentObject&) {
      object = nullptr;
      return *this;
    }
    Cos::RefCPtr<Cos::Obj> object;
  };

  double distance_;
  const pdf::FontMetrics* font_metrics_;
  double font_size_;
  FontSizer font_sizer_;
  int current_location_;
  int configured_location_;
  bool alternate_;
  bool dodge_;
  bool first_pages_only_;
  TemplateCounters counters_;
  StampTemplate bates_template_;
  StampTemplate page_rename_template_;
  StampTemplate document_rename_template_;
  DocumentObject page_label_object_;
  UnshownCharacters unshown_;
};

}  // namespace deskmill
