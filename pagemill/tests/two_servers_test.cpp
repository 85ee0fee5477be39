// Two real servers acting on one document at one moment, as two windows, or two people
// on a shared folder, do: every outcome is that of some order of their requests one
// after the other. A save succeeds only onto the file its stamp read, an undo takes off
// the newest save, every refusal names a change that the other server made, the file is
// whole, and undoing what is left gives back the original's bytes under its first name
// with nothing left in the undo folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pagemill/tests/corpus/pagemill_session.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/stamp_requests.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "test_support/stamp_tools.h"

namespace pagemill {
namespace {

namespace fs = std::filesystem;
using magick::testing::ImageScratch;
using magick::testing::ScopedEnv;

enum class Op { kStamp, kSave, kRenamingSave, kUndo };

bool writes(Op op) { return op != Op::kStamp; }

struct Row {
  const char* name;
  const char* document;
  int saved_before;  // saves of the document made before the two servers start
  std::vector<Op> first;
  std::vector<Op> second;
  int trials;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"SaveSavePdf", "doc.pdf", 0, {Op::kStamp, Op::kSave}, {Op::kStamp, Op::kSave}, 30},
    {"SaveSaveTiff", "doc.tif", 0, {Op::kStamp, Op::kSave}, {Op::kStamp, Op::kSave}, 8},
    {"SaveUndoPdf", "doc.pdf", 1, {Op::kStamp, Op::kSave}, {Op::kUndo}, 30},
    {"UndoUndoTwiceSavedPdf", "doc.pdf", 2, {Op::kUndo}, {Op::kUndo}, 30},
    {"RenamingSaveStampOldNamePdf", "doc.pdf", 0, {Op::kStamp, Op::kRenamingSave}, {Op::kStamp, Op::kSave}, 30},
    {"RenamingSaveStampOldNameTiff", "doc.tif", 0, {Op::kStamp, Op::kRenamingSave}, {Op::kStamp, Op::kSave}, 8},
};

bool is_pdf(const fs::path& path) { return path.extension() == ".pdf"; }

fs::path renamed(const fs::path& document) {
  return document.parent_path() / ("renamed" + document.extension().string());
}

numbrell::RequestWrapper wrapped(const char* uri) {
  numbrell::RequestWrapper request;
  request.set_uri(uri);
  request.set_id(uri);
  return request;
}

// A stamp of `text` on every page: two of the PDF, three frames of the TIFF.
numbrell::RequestWrapper stamp(const fs::path& document, const std::string& text) {
  numbrell::RequestWrapper request = wrapped("/nbl/stamp");
  if (is_pdf(document)) {
    *request.mutable_stamp() = server::testing::stamp_request(
        document, {.stamps = {server::testing::stamp_spec(text), server::testing::stamp_spec(text)},
                   .num_begin = text,
                   .num_end = text});
  } else {
    *request.mutable_stamp() = magick::testing::stamp_request(document, {{text}, {text}, {text}});
  }
  return request;
}

numbrell::RequestWrapper save(const fs::path& target) {
  numbrell::RequestWrapper request = wrapped("/nbl/save");
  if (!target.empty()) *request.mutable_save()->mutable_file_path() = protocol::os_string_from_path(target);
  return request;
}

numbrell::RequestWrapper undo(const fs::path& document) {
  numbrell::RequestWrapper request = wrapped("/nbl/undo");
  *request.mutable_undo()->mutable_file_path() = protocol::os_string_from_path(document);
  return request;
}

// How one request ended.
struct Answer {
  Op op;
  std::optional<numbrell::Error> error;  // none: success
};

// A real server on a socket of its own, with the fonts the desktop program sends.
class Server {
 public:
  explicit Server(const fs::path& folder) : session_(folder) {
    numbrell::RequestWrapper fonts = wrapped("/nbl/initialize_fonts");
    for (const auto& [name, path] : ImageScratch::liberation_fonts().ttf_paths)
      (*fonts.mutable_initialize_fonts()->mutable_ttf_path())[name] = protocol::os_string_from_path(path);
    EXPECT_TRUE(session_.send(fonts));
  }

  std::optional<numbrell::ResponseWrapper> call(const numbrell::RequestWrapper& request) {
    return session_.call(request);
  }

  Answer ask(Op op, const numbrell::RequestWrapper& request) {
    const std::optional<numbrell::ResponseWrapper> reply = call(request);
    if (!reply) {
      ADD_FAILURE() << "the server gave no answer";
      return {op, numbrell::Error()};
    }
    return {op, reply->has_error() ? std::optional(reply->error()) : std::nullopt};
  }

  // The requests of `ops` on `document`, one after the other; the barrier is met just
  // before the `meet_at`th.
  std::vector<Answer> run(const std::vector<Op>& ops, std::size_t meet_at, const fs::path& document,
                          const std::string& text, std::barrier<>& barrier) {
    std::vector<Answer> answers;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i == meet_at) barrier.arrive_and_wait();
      switch (ops[i]) {
        case Op::kStamp: answers.push_back(ask(ops[i], stamp(document, text))); break;
        case Op::kSave: answers.push_back(ask(ops[i], save({}))); break;
        case Op::kRenamingSave: answers.push_back(ask(ops[i], save(renamed(document)))); break;
        case Op::kUndo: answers.push_back(ask(ops[i], undo(document))); break;
      }
    }
    return answers;
  }

 private:
  testing::PagemillSession session_;
};

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code absent;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, absent))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

bool succeeded(const std::vector<Answer>& answers, Op op) {
  return std::ranges::any_of(answers, [&](const Answer& answer) { return answer.op == op && !answer.error; });
}

// The layers of stamps that the answers say were put on the document, less those taken off.
int layers_added(const std::vector<Answer>& answers) {
  int layers = 0;
  for (const Answer& answer : answers)
    if (writes(answer.op) && !answer.error) layers += answer.op == Op::kUndo ? -1 : 1;
  return layers;
}

// A refusal tells the truth when the other server did change the document (a save
// refused as changed or gone, a stamp of a name taken away), or, for a save, when this
// server's own stamp had failed and left nothing to save.
void expect_truthful_refusals(const std::vector<Answer>& answers, const std::vector<Answer>& other) {
  const bool other_wrote =
      std::ranges::any_of(other, [](const Answer& answer) { return writes(answer.op) && !answer.error; });
  bool stamp_failed = false;
  for (const Answer& answer : answers) {
    if (!answer.error) continue;
    const numbrell::Error& error = *answer.error;
    if (answer.op == Op::kStamp) stamp_failed = true;
    if (answer.op != Op::kStamp && stamp_failed) {
      EXPECT_EQ(error.error_code(), numbrell::NoPendingSave) << error.DebugString();
      continue;
    }
    EXPECT_TRUE(other_wrote) << "refused while the other server changed nothing: " << error.DebugString();
    const bool changed = error.error_code() == numbrell::OtherIoError &&
                         error.notes().at("message").find("changed since it was stamped") != std::string::npos;
    EXPECT_TRUE(changed || error.error_code() == numbrell::NotFound) << error.DebugString();
  }
}

void expect_whole(const fs::path& document) {
  if (is_pdf(document)) {
    const auto checked = server::testing::qpdf_check(document);
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    return;
  }
  // Every frame read whole: a torn frame is an error, not a warning.
  EXPECT_EQ(magick::testing::run_tool(magick::testing::kSystemMagickHome / "identify",
                                      {"-regard-warnings", "-format", "%p ", document.string()}),
            "0 1 2 ");
}

class TwoServers : public ::testing::TestWithParam<Row> {};

TEST_P(TwoServers, EveryOutcomeIsThatOfTheRequestsOneAfterTheOther) {
  const Row& row = GetParam();
  const ImageScratch scratch;
  const ScopedEnv quiet("PAGEMILL_LOG", "warn");
  const fs::path document = scratch.file(row.document);
  const fs::path folder = document.parent_path();
  if (is_pdf(document)) {
    test_support::write_file(document, server::testing::build_drawn_pdf(2));
  } else {
    magick::testing::write_three_frame_tiff(document);
  }
  const std::string original = test_support::read_file(document);
  Server first(scratch.temp_folder());
  Server second(scratch.temp_folder());

  for (int trial = 0; trial < row.trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    test_support::write_file(document, original);
    for (int save_before = 0; save_before < row.saved_before; ++save_before) {
      ASSERT_FALSE(first.ask(Op::kStamp, stamp(document, "SET00" + std::to_string(save_before))).error);
      ASSERT_FALSE(first.ask(Op::kSave, save({})).error);
    }
    // Odd trials meet before the last request, so that two saves or undos start
    // together; even ones before the first, so that the stamps do.
    const auto meet_at = [&](const std::vector<Op>& ops) { return trial % 2 == 1 ? ops.size() - 1 : 0; };
    std::barrier<> barrier(2);
    std::vector<Answer> second_answers;
    std::thread other(
        [&] { second_answers = second.run(row.second, meet_at(row.second), document, "BBB0001", barrier); });
    const std::vector<Answer> first_answers = first.run(row.first, meet_at(row.first), document, "AAA0001", barrier);
    other.join();

    expect_truthful_refusals(first_answers, second_answers);
    expect_truthful_refusals(second_answers, first_answers);
    fs::path name = succeeded(first_answers, Op::kRenamingSave) ? renamed(document) : document;
    ASSERT_EQ(entries(folder), std::vector<std::string>{name.filename().string()});
    expect_whole(name);

    // Every save that answered success is a layer on the file, and every undo that did
    // took one off.
    const int layers = row.saved_before + layers_added(first_answers) + layers_added(second_answers);
    for (int layer = 0; layer < layers; ++layer) {
      const std::optional<numbrell::ResponseWrapper> undone = first.call(undo(name));
      ASSERT_TRUE(undone && !undone->has_error()) << "layer " << layer << " of " << layers << ": "
                                                  << (undone ? undone->DebugString() : "no answer");
      if (undone->undo().has_new_file_path()) name = protocol::path_from_os_string(undone->undo().new_file_path());
    }
    const std::optional<numbrell::ResponseWrapper> none_left = first.call(undo(name));
    ASSERT_TRUE(none_left);
    EXPECT_EQ(none_left->error().error_code(), numbrell::NoUndoHistory) << none_left->DebugString();
    EXPECT_EQ(name, document);
    EXPECT_TRUE(test_support::read_file(document) == original);
    EXPECT_EQ(entries(folder), std::vector<std::string>{document.filename().string()});
    EXPECT_EQ(entries(scratch.undo_folder()), std::vector<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoServers, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pagemill
