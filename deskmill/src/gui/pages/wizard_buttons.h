#pragma once

namespace deskmill::gui {

// The Back and Next buttons of the wizard pages, by the ids kept from the pages' design.
inline constexpr int kBackButtonId = 1022;
inline constexpr int kNextButtonId = 1003;

}  // namespace deskmill::gui
