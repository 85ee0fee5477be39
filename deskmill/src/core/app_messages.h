#pragma once

// The private messages of the main window, as the wx events of the gui layer number
// them; the numbers of the worker-to-window messages (WM_APP+1 to +12) and of the
// pages' own (+19 to +21) lie below and above.
namespace deskmill {

inline constexpr int kWmApp = 0x8000;

inline constexpr int kFocusCurrentPage = kWmApp + 13;     // the frame got the focus
inline constexpr int kDeferredStartup = kWmApp + 14;      // the first page change, once
inline constexpr int kSaveSettings = kWmApp + 15;         // the Run page closed idle
inline constexpr int kStopWatcherAndClose = kWmApp + 16;  // the Run page closed idle
inline constexpr int kCommandLineRequest = kWmApp + 17;   // another start handed over a request
inline constexpr int kShowPageNumber = kWmApp + 18;       // a page by its number

}  // namespace deskmill
