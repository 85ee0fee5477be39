#pragma once

// Puts data on the clipboard the way another program does: xclip takes the clipboard
// and serves the data until another program takes it.

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace deskmill::gui::testing {

// Whether the clipboard serves exactly DATA as FORMAT.
inline bool ClipboardServes(const std::string& format, const std::string& data) {
  const wxClipboardLocker open;
  if (!open || !wxTheClipboard->IsSupported(wxDataFormat(format))) return false;
  wxCustomDataObject served{wxDataFormat(format)};
  return wxTheClipboard->GetData(served) &&
         std::string(static_cast<const char*>(served.GetData()), served.GetSize()) == data;
}

// Waits until the clipboard serves this very data: xclip takes the clipboard in a child of
// its own after it has exited, so until then the previous owner may still offer the same
// format. The bound only proves that nothing hangs.
inline void OfferWithXclip(const std::string& format, const std::string& data) {
  const std::string command = "xclip -selection clipboard -t " + format;
  FILE* const pipe = ::popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  std::fwrite(data.data(), 1, data.size(), pipe);
  ASSERT_EQ(::pclose(pipe), 0) << command;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (ClipboardServes(format, data)) return;
    wxMilliSleep(50);
  }
  FAIL() << "the clipboard never served the data offered as " << format;
}

}  // namespace deskmill::gui::testing
