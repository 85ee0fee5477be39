#pragma once

// A label sheet written on a thread of its own, with its progress shown by the window
// that asked for it (the Run page, or the progress dialog of Quick Labels), then opened
// with the desktop's program.

#include <memory>
#include <string>
#include <vector>

#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/labels/temporary_sheets.h"
#include "deskmill/src/core/progress/progress_sink.h"
#include "deskmill/src/core/progress/progress_thread.h"
#include "deskmill/src/core/app/shell_launcher.h"

namespace deskmill {

class LabelThread final : public CProgressThread {
 public:
  // The progress bar's range while a sheet is written: 100 steps for the labels, the
  // rest for saving.
  static constexpr std::int32_t kRangeHigh = 110;
  static constexpr std::uint32_t kStepsBeforeOpening = 109;

  // The complete sheet is kept among `sheets` before it is opened.
  LabelThread(std::unique_ptr<LabelSheetWriter> writer, std::wstring output_path, ShellLauncher& launcher,
              TemporarySheets& sheets);
  LabelThread(const LabelThread&) = delete;
  LabelThread& operator=(const LabelThread&) = delete;

  // Runs the thread body on a detached thread that owns the object, then tells `target`
  // that the work has ended. The target must take events until then.
  static void Start(std::unique_ptr<LabelThread> thread, ProgressSink& target);
  // The thread body, reporting to `target`: every failure ends as a line for it, none
  // escapes. A sheet not finished is gone when it returns.
  void Run(ProgressSink& target) override;

  const std::wstring& outputPath() const { return output_path_; }
  // What the user must read once Run has returned: the failure that stopped the sheet,
  // or the characters printed as "?". A window that closes with the work (the progress
  // dialog of Quick Labels) shows them after it; the Run page's log has them already.
  const std::vector<std::wstring>& notices() const { return notices_; }

 private:
  void WriteSheet();
  // Shows one line in the target window.
  void PostLine(std::wstring text);
  // Shows one line and keeps it among the notices.
  void PostNotice(std::wstring text);
  // Logs and posts why the sheet was not written.
  void TellNotWritten(const std::string& why);
  void Post(ProgressEvent event);

  ProgressSink* target_ = nullptr;
  std::unique_ptr<LabelSheetWriter> writer_;
  const std::wstring output_path_;
  ShellLauncher& launcher_;
  TemporarySheets& sheets_;
  std::vector<std::wstring> notices_;
};

}  // namespace deskmill
