// A save or undo that renames, stopped at each of its steps on the disk (a rename, a
// link, a removal, a cut, a sync) as a kill or a failing disk stops it: the document
// has exactly one name, holding the original or a stamped file that undo takes back to
// the original, the answer tells which, and once the next request has run nothing is
// left behind in the user's, the temporary or the undo folder. And every answer comes
// after the syncs that make what it tells durable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/undo/cut.h"
#include "pagemill/src/undo/marker_note.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "test_support/recorded_syncs.h"

namespace pagemill {
namespace {

namespace fs = std::filesystem;
using magick::testing::ImageScratch;
using test_support::RecordedSyncs;

// What an answer told: done, failed with the document stamped under its old name (the
// note "saved_as"), or failed.
enum class Answer { kDone = 0, kSavedAsOld = 1, kFailed = 2 };

template <class Response>
Answer answer_of(const pagemillcore::answers::HandlerResult<Response>& result) {
  if (result.ok()) return Answer::kDone;
  return protocol_error(result).notes().contains(std::string(stamp::kSavedAsNote)) ? Answer::kSavedAsOld
                                                                                   : Answer::kFailed;
}

struct Scene;

// Runs the part of a request that is to be recorded: every step after `arm` is.
using Request = std::function<Answer(Scene&, const std::function<void()>& arm)>;

// A renaming save; the undo of one, which starts from the document it saved; a stamp
// that is never saved.
enum class Kind { kSave, kUndo, kStamp };

// What the user does next with a stamped document: undoes it, or first stamps it once
// more without saving, which sweeps the undo folder of what stopped servers left there.
enum class Next { kUndo, kStampThenUndo };

struct Scenario {
  const char* name;
  Kind kind;
  const char* old_name;  // the document's name before a renaming save
  const char* new_name;  // and after it
  Request request;
  Next next = Next::kUndo;
};

// A document in a scratch user's folder.
struct Scene {
  explicit Scene(const Scenario& scenario)
      : old_path(scratch.file(scenario.old_name)), new_path(scratch.file(scenario.new_name)) {}
  const ImageScratch scratch;
  const fs::path old_path;
  const fs::path new_path;
  std::string original;
};

bool is_image(const fs::path& path) { return path.extension() != ".pdf"; }

// Writes the original document, and saves its stamp under the new name when the request
// starts from there.
void set_up(Scene& scene, const Scenario& scenario) {
  if (is_image(scene.old_path)) {
    magick::testing::write_three_frame_tiff(scene.old_path);
  } else {
    test_support::write_file(scene.old_path, server::testing::build_drawn_pdf(1));
  }
  scene.original = test_support::read_file(scene.old_path);
  if (scenario.kind != Kind::kUndo) return;
  if (is_image(scene.old_path)) {
    magick::testing::stamp_and_save_image(scene.old_path, {{"ABC0001"}}, scene.new_path);
  } else {
    server::testing::stamp_and_save(scene.old_path, {{server::testing::stamp_spec("ABC0001")}}, scene.new_path);
  }
}

Answer save_pdf_renamed(Scene& scene, const std::function<void()>& arm) {
  auto stamped = server::testing::stamp(scene.old_path, {{server::testing::stamp_spec("ABC0001")}});
  if (!stamped.ok()) return Answer::kFailed;
  arm();
  return answer_of(
      stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result), scene.new_path));
}

Answer undo_pdf_by_copy(Scene& scene, const std::function<void()>& arm) {
  const std::string saved = test_support::read_file(scene.new_path);
  const std::uint64_t marker = saved.rfind(server::testing::marker_text());
  // A file opened for reading only cannot be cut in place.
  auto read_only = pdfkiln::File::open(scene.new_path, pdfkiln::OpenMode::ReadOnly);
  if (!read_only.ok()) return Answer::kFailed;
  const auto note = undo::read_marker_note(*read_only.value(), marker);
  if (!note.ok()) return Answer::kFailed;
  arm();
  return answer_of(undo::cut_at_undo_marker(std::move(read_only).value(), scene.new_path, marker, note.value()));
}

Answer save_pdf_by_copy(Scene& scene, const std::function<void()>& arm) {
  auto stamped = server::testing::stamp(scene.old_path, {{server::testing::stamp_spec("ABC0001")}});
  if (!stamped.ok()) return Answer::kFailed;
  auto pending = std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result);
  // A file the save may not write in place, though the user may write it: the update
  // goes to a copy that replaces it.
  auto read_only = pdfkiln::File::open(scene.old_path, pdfkiln::OpenMode::ReadOnly);
  if (!read_only.ok()) return Answer::kFailed;
  pending.document->file_box().replace(std::move(read_only).value());
  arm();
  return answer_of(stamp::save_pdf(std::move(pending), scene.new_path));
}

Answer save_image_renamed(Scene& scene, const std::function<void()>& arm) {
  auto stamped = magick::stamp_image(magick::testing::stamp_request(scene.old_path, {{"ABC0001"}}),
                                     ImageScratch::liberation_fonts());
  if (!stamped.ok()) return Answer::kFailed;
  arm();
  return answer_of(magick::save_image(std::get<common::PendingSave::Image>(std::move(stamped).value().pending.result),
                                      scene.new_path));
}

// A stamp that its client never saves.
bool stamp_unsaved(const fs::path& image) {
  return magick::stamp_image(magick::testing::stamp_request(image, {{"ABC0001"}}), ImageScratch::liberation_fonts())
      .ok();
}

Answer stamp_image(Scene& scene, const std::function<void()>& arm) {
  arm();
  return stamp_unsaved(scene.old_path) ? Answer::kDone : Answer::kFailed;
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      {"a renamed PDF's undo", Kind::kUndo, "a.pdf", "ABC0001.pdf",
       [](Scene& scene, const std::function<void()>& arm) {
         arm();
         return answer_of(server::testing::undo(scene.new_path));
       }},
      {"a renaming save of a PDF", Kind::kSave, "a.pdf", "ABC0001.pdf", save_pdf_renamed},
      {"a renamed PDF's undo by copy", Kind::kUndo, "a.pdf", "ABC0001.pdf", undo_pdf_by_copy},
      {"a renaming save of a PDF by copy", Kind::kSave, "a.pdf", "ABC0001.pdf", save_pdf_by_copy},
      {"a renaming save of an image", Kind::kSave, "scan.tif", "ABC0001.tif", save_image_renamed},
      {"a renaming save of an image, stamped again before its undo", Kind::kSave, "scan.tif", "ABC0001.tif",
       save_image_renamed, Next::kStampThenUndo},
      {"a renamed image's undo", Kind::kUndo, "scan.tif", "ABC0001.tif",
       [](Scene& scene, const std::function<void()>& arm) {
         arm();
         return answer_of(magick::undo_image(scene.new_path));
       }},
      {"an image stamp", Kind::kStamp, "scan.tif", "ABC0001.tif", stamp_image},
  };
  return all;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code absent;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, absent))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// How a child ended: the answer it gave, or none when it was killed first; and the
// number of steps it recorded.
struct ChildEnd {
  std::optional<Answer> answer;
  std::size_t steps = 0;
};

// Runs the request in a child, stopped at its `stop_at`th recorded step with `error`
// (killed when none); never stopped with `stop_at` 0.
ChildEnd run_in_child(Scene& scene, const Scenario& scenario, std::size_t stop_at, std::optional<int> error) {
  int counted[2];
  EXPECT_EQ(::pipe(counted), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(counted[0]);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    std::optional<RecordedSyncs> recorded;
    const Answer answer = scenario.request(scene, [&] {
      recorded.emplace();
      if (stop_at > 0) recorded->stop_at(stop_at, error);
    });
    const std::size_t steps = recorded ? recorded->steps().size() : 0;
    if (::write(counted[1], &steps, sizeof steps) != sizeof steps) ::_exit(100);
    ::_exit(static_cast<int>(answer));
  }
  ::close(counted[1]);
  ChildEnd end;
  if (::read(counted[0], &end.steps, sizeof end.steps) != sizeof end.steps) end.steps = 0;
  ::close(counted[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    EXPECT_LE(WEXITSTATUS(status), 2) << "the child could not report";
    end.answer = static_cast<Answer>(WEXITSTATUS(status));
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }
  return end;
}

// The name the document has, when it has exactly one.
std::optional<fs::path> only_name(const Scene& scene) {
  const bool at_old = fs::exists(scene.old_path);
  const bool at_new = fs::exists(scene.new_path);
  if (at_old == at_new) return std::nullopt;
  return at_old ? scene.old_path : scene.new_path;
}

// What the answer told of the disk is what the disk holds.
void expect_answer_told_the_disk(const Scene& scene, const Scenario& scenario, Answer answer, const fs::path& name) {
  const bool stamped = test_support::read_file(name) != scene.original;
  if (scenario.kind == Kind::kUndo) {
    // An undo: done, the original under its old name; failed, the stamped file as asked.
    EXPECT_NE(answer, Answer::kSavedAsOld);
    EXPECT_EQ(name, answer == Answer::kDone ? scene.old_path : scene.new_path);
    EXPECT_EQ(stamped, answer != Answer::kDone);
    return;
  }
  if (scenario.kind == Kind::kStamp) {
    // Whatever its answer, the document is as it was.
    EXPECT_EQ(name, scene.old_path);
    EXPECT_FALSE(stamped);
    return;
  }
  // A save: done, stamped under the new name; saved as the old one, stamped there;
  // failed, the original under its old name.
  EXPECT_EQ(name, answer == Answer::kDone ? scene.new_path : scene.old_path);
  EXPECT_EQ(stamped, answer != Answer::kFailed);
}

// The next request for the document: an undo of a stamped one (after a stamp that is
// never saved, when the scenario asks for one); for an unstamped one, an undo (a PDF) or
// a stamp that is never saved (an image), which each touch the folders that the stopped
// request worked in.
void run_next_request(const Scene& scene, const Scenario& scenario, const fs::path& name) {
  if (test_support::read_file(name) != scene.original) {
    if (scenario.next == Next::kStampThenUndo) {
      ASSERT_TRUE(stamp_unsaved(name));
    }
    if (is_image(name)) {
      const auto undone = magick::undo_image(name);
      ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    } else {
      const auto undone = server::testing::undo(name);
      ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    }
    return;
  }
  if (is_image(name)) {
    ASSERT_TRUE(stamp_unsaved(name));
  } else {
    EXPECT_FALSE(server::testing::undo(name).ok());
  }
}

// A scenario stopped at each of its steps in turn, by a kill or by a failing disk call
// (EIO). The steps are shared out among a few tests, so that every one runs in a part of
// a minute: each takes every kShares-th step from its first.
constexpr std::size_t kShares = 4;

struct StopRow {
  Scenario scenario;
  std::optional<int> error;  // none: killed
  std::size_t first_step;
};

void PrintTo(const StopRow& row, std::ostream* out) {
  *out << row.scenario.name << (row.error ? ", failed" : ", killed") << ", every " << kShares
       << " steps from step " << row.first_step;
}

std::vector<StopRow> stop_rows() {
  std::vector<StopRow> rows;
  for (const Scenario& scenario : scenarios())
    for (const std::optional<int> error : {std::optional<int>(), std::optional<int>(EIO)})
      for (std::size_t first_step = 1; first_step <= kShares; ++first_step)
        rows.push_back({scenario, error, first_step});
  return rows;
}

// "a renamed PDF's undo", killed, from step 2: "ARenamedPDFsUndoKilledFromStep2".
std::string row_name(const ::testing::TestParamInfo<StopRow>& row) {
  std::string name;
  bool word_start = true;
  for (const char c : std::string(row.param.scenario.name) + (row.param.error ? " failed" : " killed") +
                          " from step " + std::to_string(row.param.first_step)) {
    if (c == '\'') continue;
    const bool letter_or_digit = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (letter_or_digit) name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    word_start = !letter_or_digit;
  }
  return name;
}

class StoppedRequest : public ::testing::TestWithParam<StopRow> {};

TEST_P(StoppedRequest, LeavesOneUndoableNameAndTheNextRequestLeavesNothingBehind) {
  const auto& [scenario, error, first_step] = GetParam();
  std::size_t steps = 0;
  {
    Scene counting(scenario);
    set_up(counting, scenario);
    steps = run_in_child(counting, scenario, 0, std::nullopt).steps;
    ASSERT_GT(steps, 0u);
  }
  if (first_step > steps) GTEST_SKIP() << "the request has " << steps << " steps";
  for (std::size_t step = first_step; step <= steps; step += kShares) {
    SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps));
    Scene row(scenario);
    set_up(row, scenario);
    const ChildEnd end = run_in_child(row, scenario, step, error);
    const std::optional<fs::path> name = only_name(row);
    ASSERT_TRUE(name) << "both names or none: " << test_support::read_file(row.old_path).size();
    if (end.answer) expect_answer_told_the_disk(row, scenario, *end.answer, *name);
    run_next_request(row, scenario, *name);
    EXPECT_EQ(entries(row.old_path.parent_path()), std::vector<std::string>{scenario.old_name});
    EXPECT_TRUE(test_support::read_file(row.old_path) == row.original);
    EXPECT_EQ(entries(row.scratch.temp_folder()), std::vector<std::string>());
    EXPECT_EQ(entries(row.scratch.undo_folder()), std::vector<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, StoppedRequest, ::testing::ValuesIn(stop_rows()), row_name);

TEST(CrashSteps, EveryAnswerOfASaveOrUndoComesAfterTheSyncsThatMakeItDurable) {
  for (const Scenario& scenario : scenarios()) {
    if (scenario.kind == Kind::kStamp) continue;
    SCOPED_TRACE(scenario.name);
    Scene scene(scenario);
    set_up(scene, scenario);
    std::optional<RecordedSyncs> recorded;
    ASSERT_EQ(scenario.request(scene, [&] { recorded.emplace(); }), Answer::kDone);
    // Every change of the user's folder, and every cut of a file, before the answer.
    const std::vector<test_support::Step> unsynced =
        recorded->unsynced_changes({test_support::sync_of(scene.old_path.parent_path())});
    EXPECT_TRUE(unsynced.empty()) << unsynced.size() << " changes unsynced, the first of kind "
                                  << static_cast<int>(unsynced.front().kind);
  }
}

}  // namespace
}  // namespace pagemill
