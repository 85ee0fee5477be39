// The Run page in a window of its own under an X server, with the other pages as
// stand-ins and five real pagemill servers: stamp, export, undo, label sheet, and a
// close during a run. Driven through the page's controls and its event loop.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "deskmill/src/core/app/app_messages.h"
#include "deskmill/src/gui/app/app_events.h"
#include "deskmill/src/gui/pages/run_page.h"
#include "deskmill/tests/run_page_stand_ins.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/pdf_fixture.h"
#include "test_support/stamp_tools.h"
#include "test_support/scratch.h"

namespace deskmill::gui {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::qpdf_check;
using pagemill::server::testing::run_command;
using pagemill::server::testing::words_by_page;
using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

constexpr int kRunButton = 1024;
constexpr int kProgressBar = 1026;
constexpr int kStockList = 1064;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A document of the list: its path, its pages and its bytes before the run.
struct Document {
  fs::path path;
  int pages;
  std::string original;
};

class RunPageWindowTest : public ::testing::Test {
 protected:
  RunPageWindowTest()
      : world_(PAGEMILL_PROGRAM),
        config_("XDG_CONFIG_HOME", (scratch_ / "config").string()),
        temporary_("TMPDIR", (scratch_ / "tmp").string()),
        registry_(scratch_ / "settings.reg"),
        messages_(scratch_ / "record"),
        launcher_(scratch_ / "record") {
    fs::create_directories(scratch_ / "tmp");
    fs::create_directories(scratch_ / "docs");
    frame_ = new wxFrame(nullptr, wxID_ANY, "Run page", wxDefaultPosition, wxSize(720, 520));
    frame_->Bind(EVT_APP_MESSAGE, [this](wxCommandEvent& event) { app_messages_.push_back(event.GetId()); });
    page_ = new CRunPage(frame_, {registry_, messages_, launcher_, servers_, *frame_, *frame_});
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    page_->model().SetLinks(&rows_, &bates_, &rename_);
    frame_->Show();
    Pump([] { return false; }, std::chrono::milliseconds(300));
  }
  ~RunPageWindowTest() override {
    Pump([this] { return !page_->model().IsRunning(); }, std::chrono::seconds(60));
    frame_->Destroy();
    Pump([] { return false; }, std::chrono::milliseconds(50));
  }

  // Runs the event loop until `done` holds or the time is up; answers `done`.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      while (loop_.Pending()) loop_.Dispatch();
      wxTheApp->ProcessPendingEvents();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void Click(int id) {
    wxWindow* const control = page_->FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    if (auto* const radio = dynamic_cast<wxRadioButton*>(control)) {
      radio->SetValue(true);
      wxCommandEvent event(wxEVT_RADIOBUTTON, id);
      event.SetEventObject(radio);
      event.SetInt(1);
      radio->ProcessWindowEvent(event);
    } else {
      wxCommandEvent event(wxEVT_BUTTON, id);
      event.SetEventObject(control);
      control->ProcessWindowEvent(event);
    }
  }
  void Shoot(const std::string& name) {
    frame_->Refresh();
    frame_->Update();
    Pump([] { return false; }, std::chrono::milliseconds(500));
    const char* const folder = std::getenv("GUI_SHOTS");
    const fs::path shots = folder != nullptr ? fs::path(folder) : fs::current_path();
    fs::create_directories(shots);
    const fs::path shot = shots / (name + ".png");
    EXPECT_EQ(run_command("import -window root " + Quoted(shot)).exit_code, 0);
    std::cout << "screenshot: " << shot.string() << "\n";
  }
  void Add(const fs::path& path, int pages) {
    rows_.entries.push_back({nullptr, static_cast<std::int32_t>(rows_.entries.size()), Utf8ToWide(path.string()), pages});
    documents_.push_back({path, pages, read_file(path)});
  }
  bool RunAndWait() {
    Click(kRunButton);
    return page_->model().IsRunning() && Pump([this] { return !page_->model().IsRunning(); });
  }
  std::vector<std::string> Record() const { return Lines(ReadText(scratch_ / "record")); }

  ScratchFolder scratch_;
  PoolWorld world_;
  ScopedEnv config_;
  ScopedEnv temporary_;
  CRWRegistry registry_;
  ServerPoolSource servers_;
  RecordedMessages messages_;
  RecordingLauncher launcher_;
  StandInRows rows_;
  StandInBates bates_;
  StandInRename rename_;
  wxGUIEventLoop loop_;
  wxEventLoopActivator activate_{&loop_};
  wxFrame* frame_ = nullptr;
  CRunPage* page_ = nullptr;
  std::vector<int> app_messages_;
  std::vector<Document> documents_;
};

// The pixels of the region as ImageMagick's minimum intensity, 0 black to 1 white.
double Darkest(const fs::path& image, const std::string& region) {
  const auto result = run_command("convert " + Quoted(image) + " -crop " + region +
                                  " +repage -colorspace Gray -format '%[fx:minima]' info:");
  return std::stod(result.output);
}

TEST_F(RunPageWindowTest, StampExportUndoAndLabelsOverRealServers) {
  const fs::path docs = scratch_ / "docs";
  write_file(docs / "one.pdf", pagemill::testing::pdf_with_pages(3, "3"));
  write_file(docs / "two, boxes.pdf", pagemill::testing::pdf_with_pages(5, "5"));
  write_file(docs / "three.pdf", pagemill::testing::pdf_with_pages(2, "2"));
  ASSERT_EQ(run_command("convert -size 612x792 xc:white " + Quoted(docs / "four.jpg")).exit_code, 0);
  Add(docs / "one.pdf", 3);
  Add(docs / "two, boxes.pdf", 5);
  Add(docs / "three.pdf", 2);
  Add(docs / "four.jpg", 1);

  // Stamp All Pages is the page's first choice.
  EXPECT_TRUE(dynamic_cast<wxRadioButton*>(page_->FindWindow(1018))->GetValue());
  Click(kRunButton);
  ASSERT_TRUE(page_->model().IsRunning());
  EXPECT_FALSE(page_->FindWindow(kRunButton)->IsEnabled());
  Shoot("run-page-during-stamp");
  ASSERT_TRUE(Pump([this] { return !page_->model().IsRunning(); }));
  Shoot("run-page-after-stamp");

  EXPECT_EQ(Record().front(), "warning");
  const std::wstring log = page_->model().log();
  std::wstring expected_log;
  std::string expected_csv = "Bates,Number,File,New Name (if renamed) ,Error (if any)\n";
  int next = 1;
  const auto digits = [](int n) {
    const std::string text = std::to_string(n);
    return std::string(4 - text.size(), '0') + text;
  };
  const auto number = [&](int n) { return "ABC" + digits(n); };
  for (const Document& document : documents_) {
    // The log and the CSV text show the numbers that the template's code renders.
    const std::string first = digits(next);
    const std::string last = digits(next + document.pages - 1);
    expected_log += Utf8ToWide(first + "-" + last + "  " + document.path.string()) + L"\r\n";
    const std::string path = document.path.string();
    expected_csv += first + "," + last + "," + (path.find(',') != std::string::npos ? "\"" + path + "\"" : path) + ",,\n";
    if (document.path.extension() == ".pdf") {
      const auto pages = words_by_page(document.path);
      ASSERT_EQ(pages.size(), static_cast<std::size_t>(document.pages)) << path;
      for (const auto& page : pages) {
        const std::string wanted = number(next++);
        EXPECT_TRUE(std::ranges::any_of(page.words, [&](const auto& word) { return word.text == wanted; }))
            << path << " lacks " << wanted;
      }
      EXPECT_EQ(qpdf_check(document.path).exit_code, 0) << path;
    } else {
      ++next;
      // Bottom right: dark stamp pixels there, the opposite corner still white.
      EXPECT_LT(Darkest(document.path, "200x60+412+732"), 0.5);
      EXPECT_GT(Darkest(document.path, "200x60+0+0"), 0.9);
    }
  }
  EXPECT_EQ(log, expected_log);
  const auto* const bar = dynamic_cast<wxGauge*>(page_->FindWindow(kProgressBar));
  EXPECT_EQ(bar->GetValue(), bar->GetRange());
  EXPECT_EQ(bar->GetRange(), 3 + 5 + 2 + 1 + 4 * 2);
  EXPECT_TRUE(page_->FindWindow(1090)->IsEnabled());

  const std::optional<std::wstring> csv = page_->model().ExportSpreadsheet();
  ASSERT_TRUE(csv);
  EXPECT_EQ(read_file(WideToUtf8(*csv)), expected_csv);
  const std::optional<std::wstring> text = page_->model().ExportTextFile();
  ASSERT_TRUE(text);
  std::string lines = WideToUtf8(log + L"Exported " + *csv + L"\r\n");
  std::erase(lines, '\r');
  EXPECT_EQ(read_file(WideToUtf8(*text)), lines);
  const std::vector<std::string> record = Record();
  EXPECT_EQ(record.at(record.size() - 2), "open " + WideToUtf8(*csv));
  EXPECT_EQ(record.back(), "open " + WideToUtf8(*text));

  Click(static_cast<int>(RunAction::kUndoStamps));
  ASSERT_TRUE(RunAndWait());
  Shoot("run-page-after-undo");
  for (const Document& document : documents_) EXPECT_EQ(read_file(document.path), document.original) << document.path;
  EXPECT_NE(page_->model().log().find(L"Removed Bates numbers from " + Utf8ToWide(documents_.back().path.string())),
            std::wstring::npos);

  Click(static_cast<int>(RunAction::kCreateLabelSheet));
  EXPECT_TRUE(page_->FindWindow(kStockList)->IsEnabled());
  ASSERT_TRUE(RunAndWait());
  Shoot("run-page-after-labels");
  const std::string opened = Record().back();
  ASSERT_TRUE(opened.starts_with("open " + (scratch_ / "tmp" / "NumbrellLabels_").string())) << opened;
  const fs::path sheet = opened.substr(5);
  EXPECT_EQ(qpdf_check(sheet).exit_code, 0);
  EXPECT_EQ(bar->GetValue(), bar->GetRange());
  EXPECT_TRUE(page_->model().log().ends_with(L"Opening " + Utf8ToWide(sheet.string()) + L".\r\nDone.\r\n"));
}

TEST_F(RunPageWindowTest, ClosingDuringARunStopsItThenClosesTheProgram) {
  registry_.WriteDword(settings::kShowWarning.name, 0);
  for (int i = 0; i < 40; ++i) {
    const fs::path path = scratch_ / "docs" / ("doc" + std::to_string(i) + ".pdf");
    write_file(path, pagemill::testing::pdf_with_pages(20, "20"));
    Add(path, 20);
  }
  Click(kRunButton);
  ASSERT_TRUE(page_->model().IsRunning());
  page_->model().Close();
  // Once the run has stopped, the main view is asked to save the settings and close.
  ASSERT_TRUE(Pump([this] { return std::ranges::count(app_messages_, kSaveSettings) == 1; }));
  EXPECT_EQ(app_messages_, (std::vector<int>{kSaveSettings}));
  EXPECT_FALSE(page_->model().IsRunning());
  const std::wstring log = page_->model().log();
  EXPECT_TRUE(log.starts_with(L"Stopping...\r\n") || log.find(L"\r\nStopping...\r\n") != std::wstring::npos);
  EXPECT_TRUE(log.ends_with(L"Canceled\r\n")) << WideToUtf8(log);
}

// The servers' ImageMagick: the real one, but for a convert that the test can stall. A
// stalled convert notes that it started and waits until the test lets it go or its
// server is ended, so the scan it stands in for lasts as long as the test needs, however
// loaded the machine.
class StallableMagick {
 public:
  explicit StallableMagick(const fs::path& home) : home_(home) {}

  void Make() const {
    fs::create_directories(home_);
    Script("identify", "exec /usr/bin/identify \"$@\"\n");
    Script("convert",
           "home=$(dirname \"$0\")\n"
           "[ -e \"$home/stall\" ] || exec /usr/bin/convert \"$@\"\n"
           "echo $$ > \"$home/started.new\" && mv \"$home/started.new\" \"$home/started\"\n"
           "while [ -e \"$home/stall\" ]; do sleep 0.1; done\n");
  }
  const fs::path& home() const { return home_; }

 private:
  void Script(const std::string& name, const std::string& body) const {
    write_file(home_ / name, "#!/bin/sh\n" + body);
    fs::permissions(home_ / name, fs::perms::owner_all);
  }

  fs::path home_;
};

// Stalls every convert from now until it goes.
class ConvertStall {
 public:
  ConvertStall() : home_(std::getenv("MAGICK_HOME")) { write_file(home_ / "stall", ""); }
  ~ConvertStall() { fs::remove(home_ / "stall"); }
  ConvertStall(const ConvertStall&) = delete;
  ConvertStall& operator=(const ConvertStall&) = delete;

  // The stalled convert's process id once one runs.
  std::optional<pid_t> Started() const {
    const std::string started = read_file(home_ / "started");
    if (started.empty()) return std::nullopt;
    return static_cast<pid_t>(std::stoi(started));
  }

 private:
  fs::path home_;
};

bool ProcessEnded(pid_t pid) {
  const std::optional<ProcessStat> stat = ReadProcessStat("/proc/" + std::to_string(pid));
  return !stat || stat->state == 'Z';
}

// A server busy with a long scan does not keep the window: the run stops at once and
// the program closes, the scan as it was. Run in a program of its own (see CMakeLists),
// the pool's servers are not those that another test left ending.
TEST_F(RunPageWindowTest, ClosingDuringALongScanClosesTheProgramAtOnce) {
  registry_.WriteDword(settings::kShowWarning.name, 0);
  const fs::path scan = scratch_ / "docs" / "scan.tif";
  if (!MakeScan(scan, 24)) GTEST_SKIP() << "ImageMagick cannot make the scan here";
  const ConvertStall stall;
  Add(scan, 24);
  Click(kRunButton);
  ASSERT_TRUE(page_->model().IsRunning());
  std::optional<pid_t> convert;
  ASSERT_TRUE(Pump([&] { return (convert = stall.Started()).has_value(); }));
  ASSERT_TRUE(page_->model().IsRunning());
  const auto closed_at = std::chrono::steady_clock::now();
  page_->model().Close();
  // The scan never ends by itself: a close that waited for it would reach the bound,
  // which only proves that nothing hangs; the time taken is recorded.
  ASSERT_TRUE(Pump([this] { return std::ranges::count(app_messages_, kSaveSettings) == 1; },
                   std::chrono::seconds(10)));
  RecordProperty("close_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - closed_at)
                                                  .count()));
  EXPECT_EQ(app_messages_, (std::vector<int>{kSaveSettings}));
  EXPECT_EQ(page_->model().log(), L"Stopping...\r\n" + Utf8ToWide(scan.string()) +
                                      L" was not stamped: the run was canceled first; stamp it in a new run.\r\n"
                                      L"Canceled\r\n");
  EXPECT_TRUE(read_file(scan) == documents_.back().original) << "the scan changed without being saved";
  // The server that had the scan is ended, with what it started.
  EXPECT_TRUE(Pump([&] { return ProcessEnded(*convert); }, std::chrono::seconds(60)));
}

}  // namespace
}  // namespace deskmill::gui

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const test_support::ScratchFolder magick_home;
  const deskmill::gui::StallableMagick magick(magick_home.path());
  magick.Make();
  ::setenv("MAGICK_HOME", magick_home.path().c_str(), 1);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 2;
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
