#pragma once

// Puts data on the clipboard the way another program does: xclip takes the clipboard
// and serves the data until another program takes it.

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace deskmill::gui::testing {

// Waits until the clipboard offers `format`; the bound only proves that nothing hangs.
inline void OfferWithXclip(const std::string& format, const std::string& data) {
  const std::string command = "xclip -selection clipboard -t " + format;
  FILE* const pipe = ::popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  std::fwrite(data.data(), 1, data.size(), pipe);
  ASSERT_EQ(::pclose(pipe), 0) << command;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    {
      const wxClipboardLocker open;
      if (!!open && wxTheClipboard->IsSupported(wxDataFormat(format))) return;
    }
    wxMilliSleep(50);
  }
  FAIL() << "the clipboard never offered " << format;
}

}  // namespace deskmill::gui::testing
