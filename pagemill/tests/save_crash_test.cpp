// A save stopped midway, as a kill or a full disk stops the server: count and stamp
// refuse the file and name undo as the way back, and undo gives back the bytes from
// before the save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "pagemill/src/server/count_pages.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "support/src/log.h"

namespace pagemill::server::testing {
namespace {

namespace fs = std::filesystem;

// Large enough that the update takes many pages of the system's cache to write.
constexpr int kPages = 5000;

const RequestSpec& every_page_stamped() {
  static const RequestSpec spec = [] {
    RequestSpec all;
    for (int page = 1; page <= kPages; ++page) all.stamps.push_back(stamp_spec(fmt::format("ABC-{:06}", page)));
    all.num_begin = "ABC-000001";
    all.num_end = fmt::format("ABC-{:06}", kPages);
    return all;
  }();
  return spec;
}

// Stamps and saves the document in a process of its own, as the server does. With a
// limit the system stops that process (SIGXFSZ) when its save reaches exactly that
// length of the file.
pid_t save_in_child(const fs::path& document, rlim_t file_size_limit = RLIM_INFINITY) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Thousands of pages logged one by one would take most of the child's time.
    ::setenv("PAGEMILL_LOG", "error", 1);
    support::init_logging();
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const rlimit size{file_size_limit, file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    auto stamped = stamp(document, every_page_stamped());
    if (!stamped.ok()) ::_exit(2);
    auto saved = stamp::save_pdf(std::get<common::PendingSave::Pdf>(std::move(stamped).value().pending.result), {});
    ::_exit(saved.ok() ? 0 : 3);
  }
  return child;
}

int wait_for(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

std::uint64_t size_of(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

common::HandlerResult<numbrell::CountPagesResponse> count(const fs::path& document) {
  numbrell::CountPagesRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(document);
  return count_pages(request, [](const fs::path&) -> support::Result<magick::ImagePages> {
    return support::ErrorChain::message("no image counter in this test");
  });
}

template <class Answer>
void expect_refused_naming_undo(const common::HandlerResult<Answer>& answer) {
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(protocol_error(answer).error_code(), numbrell::Corrupt);
  EXPECT_NE(protocol_error(answer).notes().at("message").find("Undo the stamp"), std::string::npos)
      << protocol_error(answer).DebugString();
}

// What a file left by a stopped save answers: a whole update is counted as any stamped
// file; a cut one is refused by count and stamp, untouched; undo gives back `original`.
void expect_answers_then_undone(const fs::path& document, const std::string& original, bool whole) {
  const std::string left = read_file(document);
  if (whole) {
    auto counted = count(document);
    ASSERT_TRUE(counted.ok()) << protocol_error(counted).DebugString();
    EXPECT_EQ(counted.value().page_count(), static_cast<std::uint32_t>(kPages));
  } else {
    expect_refused_naming_undo(count(document));
    expect_refused_naming_undo(stamp(document, {.stamps = {stamp_spec("AGAIN")}}));
    EXPECT_TRUE(read_file(document) == left);
  }
  auto undone = undo(document);
  ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
  EXPECT_FALSE(undone.value().has_new_file_path());
  EXPECT_TRUE(read_file(document) == original) << "undo left " << read_file(document).size() << " bytes";
}

struct LargeDocument {
  LargeDocument() {
    write_file(document, build_pdf({.pages = letter_pages(kPages)}));
    original = read_file(document);
    // A save that runs to its end, for the length of the whole update (which varies by
    // a little from one stamp to the next).
    write_file(whole, original);
    EXPECT_EQ(wait_for(save_in_child(whole)), 0);
    saved_size = size_of(whole);
  }
  const ScratchFolder folder;
  const fs::path document = folder / "large.pdf";
  const fs::path whole = folder / "whole.pdf";
  std::string original;
  std::uint64_t saved_size = 0;
};

TEST(SaveCrash, ASaveStoppedAtAnyOfSeveralBytesIsRefusedUntilUndoneAndUndoGivesBackTheOriginal) {
  const LargeDocument large;
  const std::uint64_t start = large.original.size();
  const std::uint64_t update_start = start + common::UndoMarker::kSize;
  ASSERT_GT(large.saved_size, update_start + 100000);
  struct Point {
    const char* where;
    std::uint64_t length;
  };
  const Point points[] = {
      {"two bytes of the marker", start + 2},
      {"inside the marker", start + 70},
      {"the marker whole", update_start},
      {"inside the first object", update_start + 40},
      {"a third of the update", start + (large.saved_size - start) / 3},
      {"two thirds of the update", start + 2 * (large.saved_size - start) / 3},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.where);
    write_file(large.document, large.original);
    const int status = wait_for(save_in_child(large.document, point.length));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(size_of(large.document), point.length);
    expect_answers_then_undone(large.document, large.original, false);
  }
  // The last bytes of an update vary in place from one stamp to the next: a whole save
  // is cut there instead.
  const std::string saved = read_file(large.whole);
  const Point tail_points[] = {{"inside the trailer", large.saved_size - 40},
                               {"inside %%EOF", large.saved_size - 3},
                               {"all but the last line end", large.saved_size - 1}};
  for (const Point& point : tail_points) {
    SCOPED_TRACE(point.where);
    write_file(large.document, saved.substr(0, point.length));
    expect_answers_then_undone(large.document, large.original, point.length == large.saved_size - 1);
  }
}

// Kills land wherever the system is when they come; whatever they leave, the answers
// hold. The kill is sent as soon as the file has grown by the given part of the update.
TEST(SaveCrash, AServerKilledDuringALargeSaveLeavesAFileThatUndoGivesBack) {
  const LargeDocument large;
  const std::uint64_t start = large.original.size();
  const std::uint64_t update = large.saved_size - start;
  for (const std::uint64_t grown : {std::uint64_t{1}, update / 3, 2 * update / 3}) {
    SCOPED_TRACE(grown);
    write_file(large.document, large.original);
    const pid_t child = save_in_child(large.document);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (!ended && size_of(large.document) < start + grown) {
      ended = ::waitpid(child, &status, WNOHANG) == child;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    // A kill after the last byte was written (while the file syncs) leaves a whole save.
    expect_answers_then_undone(large.document, large.original, read_file(large.document).ends_with("%%EOF\n"));
  }
}

}  // namespace
}  // namespace pagemill::server::testing
