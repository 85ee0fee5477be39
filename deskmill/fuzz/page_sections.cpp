// Loads arbitrary "Bates" and "Rename" sections of a document-list file into the two
// pages' models, as opening a list does. Whatever the file holds, a section either
// loads or fails with a SectionError, and values that pass the pages' checks make a
// stamp job whose new document names stay plain file names.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deskmill/src/core/pages/bates_page_model.h"
#include "deskmill/src/core/pages/rename_page_model.h"
#include "deskmill/src/core/app/text.h"
#include "platform/src/file_name.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

class SilentFeedback : public deskmill::PageFeedback {
 public:
  void ShowMessage(const deskmill::PageMessage&) override {}
  void FocusControlLater(int) override {}
  void ShowModel() override {}
};

void LoadSection(deskmill::PageState& page, nlohmann::json& file, const char* key) {
  if (!file.contains(key)) return;
  try {
    page.LoadState(file[key]);
  } catch (const deskmill::SectionError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
  if (!file.is_object()) return 0;

  SilentFeedback feedback;
  deskmill::BatesPageModel bates(feedback);
  deskmill::RenamePageModel rename(bates, feedback);
  LoadSection(bates, file, "Bates");
  LoadSection(rename, file, "Rename");
  if (!bates.ValidatePage() || !rename.ValidatePage()) return 0;

  deskmill::StampJob::Settings settings;
  bates.FillStampSettings(settings);
  rename.FillStampSettings(bates.NumberText(), settings);
  Require(settings.distance_in_points >= 0 && settings.distance_in_points <= 7200);
  Require(settings.font_size_in_points >= 0 && settings.font_size_in_points <= 100);
  // The rebuild may have put a derived option in place of what was checked: check again.
  if (!rename.ValidatePage()) return 0;
  deskmill::StampJob job(settings);
  job.BeginDocument(L"/cases/Exhibit 4.pdf", 3);
  const std::wstring name = job.NewDocumentName(L".pdf");
  Require(name.empty() || platform::is_plain_file_name(deskmill::WideToUtf8(name)));
  return 0;
}
