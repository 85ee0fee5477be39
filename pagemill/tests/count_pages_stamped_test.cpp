#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "pagemill/src/magick/image_pages.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/server/count_pages.h"
#include "pagemill/src/undo/undo.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/undo_pdf_fixture.h"
#include "pdf_fixture.h"
#include "protocol/src/os_string.h"

namespace pagemill::server {
namespace {

namespace fs = std::filesystem;

// A document in `folder` after what the case does to it; its path then.
struct History {
  const char* name;
  fs::path (*make)(const fs::path& folder);
  bool stamped;
  std::uint32_t pages = 2;
};

const testing::RequestSpec& Stamps() {
  static const testing::RequestSpec spec{.stamps = {testing::stamp_spec("ABC0001"), testing::stamp_spec("ABC0002")}};
  return spec;
}

fs::path Plain(const fs::path& folder) {
  test_support::write_file(folder / "document.pdf", pagemill::testing::pdf_with_pages(2, "2"));
  return folder / "document.pdf";
}

fs::path StampedOnce(const fs::path& folder) {
  const fs::path path = Plain(folder);
  testing::stamp_and_save(path, Stamps());
  return path;
}

// Undone as the desktop's runs undo a document, a PDF or an image.
fs::path Undone(const fs::path& path) {
  numbrell::UndoRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(path);
  EXPECT_TRUE(undo::handle_undo(request, [](const fs::path& image) { return magick::undo_image(image); }).ok());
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

// An image stamped on its frames, saved under `target` (empty: its own name).
void stamp_and_save_image(const fs::path& image, const fs::path& target = {}) {
  magick::testing::stamp_and_save_image(image, {{"ABC0001"}, {"ABC0002"}}, target);
}

fs::path PlainTiff(const fs::path& folder) {
  magick::testing::convert({"-size", "200x300", "xc:white", "xc:gray", "-compress", "LZW", (folder / "scan.tif").string()});
  return folder / "scan.tif";
}

fs::path PlainJpeg(const fs::path& folder) {
  magick::testing::convert({"-size", "200x300", "xc:white", (folder / "photo.jpg").string()});
  return folder / "photo.jpg";
}

fs::path ImageStampedInPlace(const fs::path& image) {
  stamp_and_save_image(image);
  return image;
}

fs::path StampedTiff(const fs::path& folder) { return ImageStampedInPlace(PlainTiff(folder)); }

fs::path StampedJpeg(const fs::path& folder) { return ImageStampedInPlace(PlainJpeg(folder)); }

// An image carries ours the same way: from its first stamp, saved in place or renamed,
// and rewritten by another program that keeps its comment, until undo has given back
// what it was before.
const History kImageHistories[] = {
    {"TiffNeverStamped", &PlainTiff, false},
    {"TiffStampedInPlace", &StampedTiff, true},
    {"TiffStampedAndRenamed",
     [](const fs::path& folder) {
       stamp_and_save_image(PlainTiff(folder), folder / "ABC0001.tif");
       return folder / "ABC0001.tif";
     },
     true},
    {"TiffStampedAndUndone", [](const fs::path& folder) { return Undone(StampedTiff(folder)); }, false},
    {"TiffStampedTwiceUndoneOnce",
     [](const fs::path& folder) {
       return Undone(ImageStampedInPlace(StampedTiff(folder)));
     },
     true},
    {"TiffStampedThenRewrittenByAnotherProgram",
     [](const fs::path& folder) {
       magick::testing::convert({StampedTiff(folder).string(), "-compress", "Zip", (folder / "rewritten.tif").string()});
       return folder / "rewritten.tif";
     },
     true},
    {"JpegNeverStamped", &PlainJpeg, false, 1},
    {"JpegStampedInPlace", &StampedJpeg, true, 1},
    {"JpegStampedAndRenamed",
     [](const fs::path& folder) {
       stamp_and_save_image(PlainJpeg(folder), folder / "ABC0001.jpg");
       return folder / "ABC0001.jpg";
     },
     true, 1},
    {"JpegStampedAndUndone", [](const fs::path& folder) { return Undone(StampedJpeg(folder)); }, false, 1},
};

// Named by its case in the test's name.
void PrintTo(const History& history, std::ostream* out) { *out << history.name; }

class CountPagesStamped : public ::testing::TestWithParam<History> {};

TEST_P(CountPagesStamped, ADocumentIsToldAsStampedWhileOneOfOurStampsIsOnIt) {
  // Its data and temporary folders, where image undo copies lie, are the test's own.
  const magick::testing::ImageScratch scratch;
  numbrell::CountPagesRequest request;
  *request.mutable_file_path() = protocol::os_string_from_path(GetParam().make(scratch.file("").parent_path()));
  const auto counted = count_pages(request, [](const fs::path& image) { return magick::count_image_pages(image); });
  ASSERT_TRUE(counted.ok()) << protocol_error(counted).DebugString();
  EXPECT_EQ(counted.value().page_count(), GetParam().pages);
  EXPECT_EQ(counted.value().stamped(), GetParam().stamped);
}

INSTANTIATE_TEST_SUITE_P(Histories, CountPagesStamped, ::testing::ValuesIn(kHistories),
                         [](const auto& param_info) { return std::string(param_info.param.name); });
INSTANTIATE_TEST_SUITE_P(ImageHistories, CountPagesStamped, ::testing::ValuesIn(kImageHistories),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pagemill::server
