#pragma once

#include <wx/window.h>

#include <cstdint>
#include <span>
#include <vector>

#include "deskmill/src/core/pages/dialog_layout.h"

namespace deskmill::gui {

// A control id of a page and how it follows the page's size (ResizeFlags).
struct ResizeRule {
  int control_id;
  std::uint32_t flags;
};

// Lays out a page's controls when the page changes size, from their places when the
// page was attached.
class DialogResizer {
 public:
  // Measures the page's controls named by `rules` (controls the page lacks are skipped)
  // and lays them out again at every size event of the page from then on.
  void Attach(wxWindow& page, std::span<const ResizeRule> rules);

 private:
  void Apply() const;

  wxWindow* page_ = nullptr;
  std::vector<ResizeEntry> entries_;
};

}  // namespace deskmill::gui
