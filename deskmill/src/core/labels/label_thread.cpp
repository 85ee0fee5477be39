#include "deskmill/src/core/labels/label_thread.h"

#include <exception>
#include <thread>
#include <utility>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/app/string_table.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/src/core/fonts/winansi_text.h"
#include "deskmill/src/core/labels/label_sheet_failure.h"
#include "support/src/log.h"

namespace deskmill {
namespace {

constexpr std::string_view kLabelThreadTarget = "deskmill::labels";

// Every line break of a failure's text as the log writes them.
std::string WithCrLfBreaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

LabelThread::LabelThread(std::unique_ptr<LabelSheetWriter> writer, std::wstring output_path, ShellLauncher& launcher,
                         TemporarySheets& sheets)
    : writer_(std::move(writer)), output_path_(std::move(output_path)), launcher_(launcher), sheets_(sheets) {}

void LabelThread::Start(std::unique_ptr<LabelThread> thread, ProgressSink& target) {
  std::thread([owned = std::move(thread), &target]() mutable {
    owned->Run(target);
    owned.reset();
    target.Post(FinishedEvent{});
  }).detach();
}

void LabelThread::Run(ProgressSink& target) {
  target_ = &target;
  try {
    WriteSheet();
  } catch (const UserCanceledException&) {
    PostLine(std::wstring(LoadString(StringId::InterruptedByUser)));
  } catch (const DesktopException& failure) {
    TellNotWritten(LabelSheetFailureText(failure, WideToUtf8(output_path_)));
  } catch (...) {
    // The thread's last catch: the sheet's end must reach the window whatever failed.
    TellNotWritten(LabelSheetEscapedFailureText(std::current_exception()));
  }
  // An unfinished sheet's temporary file goes with its writer, before the window hears
  // that the work has ended.
  writer_.reset();
}

void LabelThread::TellNotWritten(const std::string& why) {
  support::log_error(kLabelThreadTarget, "the label sheet {} was not written: {}", WideToUtf8(output_path_), why);
  const std::wstring text = Utf8ToWide(WithCrLfBreaks(why));
  PostNotice(FormatString(StringId::ErrorWhileProcessing, {std::wstring_view(output_path_), std::wstring_view(text)}));
}

void LabelThread::WriteSheet() {
  writer_->BeginDocument();
  const double labels_per_step = static_cast<double>(writer_->totalLabels()) / 100;
  Post(SetRangeEvent{0, kRangeHigh});
  PostLine(std::wstring(LoadString(StringId::CreatingLabels)));

  std::uint64_t drawn = 0;
  double threshold = labels_per_step;
  std::uint32_t steps = 0;
  while (writer_->HasLabelLeft()) {
    writer_->NextLabel();
    if (static_cast<double>(++drawn) > threshold) {
      Post(StepItEvent{});
      ++steps;
      threshold += labels_per_step;
    }
    // Asked after every label, not every step: a step of a large sheet takes seconds.
    if (target_->AskCanceled()) throw UserCanceledException();
  }

  if (const UnshownCharacters& unshown = writer_->unshownCharacters(); !unshown.empty()) {
    const std::string described = DescribeUnshown(unshown);
    support::log_warn(kLabelThreadTarget, "the label sheet {} prints {} as \"?\"", WideToUtf8(output_path_), described);
    PostNotice(FormatString(StringId::PrintedAsQuestionMarks,
                            {std::wstring_view(output_path_), std::string_view(described)}));
  }
  PostLine(std::wstring(LoadString(StringId::SavingLabels)));
  writer_->Finish();
  for (; steps < kStepsBeforeOpening; ++steps) Post(StepItEvent{});

  PostLine(FormatString(StringId::OpeningFile, {std::wstring_view(output_path_)}));
  writer_.reset();  // the file is complete
  sheets_.Keep(WideToUtf8(output_path_));
  launcher_.Open(WideToUtf8(output_path_));
  Post(SetToTopEvent{});
  PostLine(std::wstring(LoadString(StringId::Done)));
}

void LabelThread::PostLine(std::wstring text) {
  // The Run page's log runs every text on after the last; each of ours is a line.
  text += L"\r\n";
  Post(ShowTextEvent{std::move(text)});
}

void LabelThread::PostNotice(std::wstring text) {
  notices_.push_back(text);
  PostLine(std::move(text));
}

void LabelThread::Post(ProgressEvent event) { target_->Post(std::move(event)); }

}  // namespace deskmill
