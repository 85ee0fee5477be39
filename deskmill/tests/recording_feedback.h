#pragma once

#include <vector>

#include "deskmill/src/core/pages/page_feedback.h"

namespace deskmill::testing {

// A page's window as its model's tests see it: what it was asked to show and focus.
class RecordingFeedback : public PageFeedback {
 public:
  void ShowMessage(const PageMessage& message) override { messages.push_back(message); }
  void FocusControlLater(int control_id) override { focused.push_back(control_id); }
  void ShowModel() override { ++shown; }

  std::vector<PageMessage> messages;
  std::vector<int> focused;
  int shown = 0;
};

}  // namespace deskmill::testing
