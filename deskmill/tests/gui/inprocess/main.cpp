// Runs GoogleTest cases inside a started wxWidgets application, under the X server that
// under_xvfb made, so that tests can build windows and use the clipboard.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

namespace {

// An assertion dialog would wait for a click that never comes.
void PrintAssertionAndStop(const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message) {
  std::fprintf(stderr, "Assertion failed in %s, line %d (%s):\n%s %s\n", file.utf8_str().data(), line,
               function.utf8_str().data(), condition.utf8_str().data(), message.utf8_str().data());
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(PrintAssertionAndStop);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "the toolkit did not start\n");
    return 1;
  }
  const int status = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
