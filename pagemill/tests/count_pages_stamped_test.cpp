#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "pagemill/src/server/count_pages.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "pdf_fixture.h"
#include "protocol/src/os_string.h"

namespace pagemill::server {
namespace {

namespace fs = std::filesystem;

// A two-page document in `folder` after what the case does to it; its path then.
struct History {
  const char* name;
  fs::path (*make)(const fs::path& folder);
  bool stamped;
};

const testing::RequestSpec& Stamps() {
  static const testing::RequestSpec spec{.stamps = {testing::stamp_spec("ABC0001"), testing::stamp_spec("ABC0002")}};
  return spec;
}

fs::path Plain(const fs::path& folder) {
  testing::write_file(folder / "document.pdf", pagemill::testing::pdf_with_pages(2, "2"));
  return folder / "document.pdf";
}

fs::path StampedOnce(const fs::path& folder) {
  const fs::path path = Plain(folder);
  testing::stamp_and_save(path, Stamps());
  return path;
}

fs::path Undone(const fs::path& path) {
  EXPECT_TRUE(testing::undo(path).ok());
  return path;
}

// The desktop warns before it draws a stamp over a stamp: a document carries ours from
// its first stamp, saved in place or renamed and whatever rewrote it since, until undo
// has taken off the last one.
const History kHistories[] = {
    {"NeverStamped", &Plain, false},
    {"StampedInPlace", &StampedOnce, true},
    {"StampedAndRenamed",
     [](const fs::path& folder) {
       testing::stamp_and_save(Plain(folder), Stamps(), folder / "ABC0001.pdf");
       return folder / "ABC0001.pdf";
     },
     true},
    {"StampedThenSavedWholeByAnotherProgram",
     [](const fs::path& folder) {
       EXPECT_TRUE(pagemill::testing::qpdf(StampedOnce(folder).string() + " --object-streams=generate " +
                                           (folder / "whole.pdf").string()));
       return folder / "whole.pdf";
     },
     true},
    {"StampedAndUndone", [](const fs::path& folder) { return Undone(StampedOnce(folder)); }, false},
    {"StampedTwiceUndoneOnce",
     [](const fs::path& folder) {
       const fs::path path = StampedOnce(folder);
       testing::stamp_and_save(path, Stamps());
       return Undone(path);
     },
     true},
};

// Named by its case in the test's name.
void PrintTo(const History& history, std::ostream* out) { *out << history.name; }

class CountPagesStamped : public ::testing::TestWithParam<History> {};

TEST_P(CountPagesStamped, APdfIsToldAsStampedWhileOneOfOurStampsIsOnIt) {
  const testing::ScratchFolder folder;
  numbrell::CountPagesRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(GetParam().make(folder.path()));
  const auto counted = count_pages(request, [](const fs::path&) -> support::Result<std::uint32_t> { return 1; });
  ASSERT_TRUE(counted.ok()) << protocol_error(counted).DebugString();
  EXPECT_EQ(counted.value().page_count(), 2u);
  EXPECT_EQ(counted.value().stamped(), GetParam().stamped);
}

INSTANTIATE_TEST_SUITE_P(Histories, CountPagesStamped, ::testing::ValuesIn(kHistories),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pagemill::server
