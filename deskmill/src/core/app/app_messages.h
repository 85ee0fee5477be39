#pragma once

// The private messages of the main window, as the wx events of the gui layer number
// them; the numbers of the worker-to-window messages (WM_APP+1 to +12) and of the
// pages' own (+19 to +21) lie below and above.
#include "deskmill/src/core/progress/progress_messages.h"

namespace deskmill {

inline constexpr int kAppMessageBase = static_cast<int>(kWmApp);

inline constexpr int kFocusCurrentPage = kAppMessageBase + 13;     // the frame got the focus
inline constexpr int kDeferredStartup = kAppMessageBase + 14;      // the window shown or the first page change, once
inline constexpr int kSaveSettings = kAppMessageBase + 15;         // the Run page closed idle
inline constexpr int kStopWatcherAndClose = kAppMessageBase + 16;  // the settings are saved: the program closes
inline constexpr int kCommandLineRequest = kAppMessageBase + 17;   // another start handed over a request
inline constexpr int kShowPageNumber = kAppMessageBase + 18;       // a page by its number
inline constexpr int kCloseAbandoned = kAppMessageBase + 22;       // the user kept the program open as it closed

}  // namespace deskmill
