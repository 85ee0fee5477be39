#pragma once

#include <string>

namespace deskmill {

enum class MessageIcon { kNone, kWarning };

// A message a page shows when it refuses its values.
struct PageMessage {
  std::wstring text;
  // Empty for the application's title.
  std::wstring caption;
  MessageIcon icon = MessageIcon::kWarning;

  friend bool operator==(const PageMessage&, const PageMessage&) = default;
};

// What a page's model asks of the window that shows it.
class PageFeedback {
 public:
  virtual ~PageFeedback() = default;
  virtual void ShowMessage(const PageMessage& message) = 0;
  // Gives the control the focus once the current event is over, so that it keeps it
  // after a page change that the refusal caused.
  virtual void FocusControlLater(int control_id) = 0;
  // The model changed without the controls' doing (a file was loaded, options were
  // rebuilt): the controls must show it again.
  virtual void ShowModel() = 0;
};

}  // namespace deskmill
