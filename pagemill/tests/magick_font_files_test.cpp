// The font file a stamp is drawn with is the very file its path names, whatever the
// path holds: ImageMagick reads a leading "@" as a file to read, "-" as an X font and
// "^" as a PostScript font, and brackets, "%" and ":" mean something in its other names.
#include <gtest/gtest.h>
#include <unistd.h>

#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemillcore/src/answers/error.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::differing_pixels;
using testing::ImageScratch;
using testing::stamp_request;

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation";

// The working folder for the object's life.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path before_;
};

class FontFiles : public ::testing::Test {
 protected:
  // A blank page stamped large at its foot in Helvetica, which `font` draws; the saved
  // page's path.
  fs::path stamp_with(const fs::path& font) {
    const fs::path page = scratch_.file("page" + std::to_string(pages_++) + ".tif");
    convert({"-size", "600x400", "xc:white", "-units", "PixelsPerInch", "-density", "72", "-compress", "LZW",
             page.string()});
    common::FontMap fonts;
    fonts.ttf_paths["Helvetica"] = font;
    auto stamped = stamp_image(stamp_request(page, {{"Wj 0123", numbrell::BottomCenter, 48, 10}}), fonts);
    EXPECT_TRUE(stamped.ok()) << stamped.error().text();
    if (stamped.ok()) {
      EXPECT_TRUE(save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), {}).ok());
    }
    return page;
  }

  ImageScratch scratch_;
  int pages_ = 0;
  test_support::ScratchFolder fonts_;
};

TEST_F(FontFiles, AFontPathNamesThatFileWhateverItHolds) {
  const fs::path mono = kLiberation / "LiberationMono-Bold.ttf";
  const fs::path expected = stamp_with(mono);
  ASSERT_GT(differing_pixels(expected.string(), stamp_with(kLiberation / "LiberationSerif-Regular.ttf").string()), 0)
      << "the font shows in the stamp";

  // Where a name is read as syntax, the file it would lead to is a different font.
  const fs::path folder = fonts_.path();
  fs::copy_file(kLiberation / "LiberationSerif-Regular.ttf", folder / "mono.ttf");
  const WorkingFolder working(folder);
  for (const fs::path& font : {fs::path("@mono.ttf"), fs::path("-mono.ttf"), fs::path("^mono.ttf"),
                              folder / "mono [1].ttf", folder / "mono.ttf[0]", folder / "mono%d.ttf",
                              folder / "ttf:mono.ttf", folder / "*?.ttf", folder / "'mono' \"2\".ttf",
                              folder / "Schrift ü.ttf"}) {
    SCOPED_TRACE(font);
    fs::copy_file(mono, folder / font.filename());
    EXPECT_EQ(differing_pixels(expected.string(), stamp_with(font).string()), 0);
  }
}

TEST_F(FontFiles, AFontNameThatImageMagickWouldReadAsSyntaxIsRefused) {
  // Beside the working folder's font file, a name that asks ImageMagick to read it
  // ("@"), or to look for an X or PostScript font, with no file of that name behind it.
  const fs::path folder = fonts_.path();
  fs::copy_file(kLiberation / "LiberationSerif-Regular.ttf", folder / "mono.ttf");
  const WorkingFolder working(folder);
  const fs::path page = scratch_.file("page.tif");
  convert({"-size", "600x400", "xc:white", "-compress", "LZW", page.string()});
  const auto before = scratch_.snapshot();
  for (const std::string font : {"@mono.ttf", "-mono.ttf", "^mono.ttf", "@/etc/passwd"}) {
    SCOPED_TRACE(font);
    auto stamped = stamp_image(stamp_request(page, {{"Wj 0123"}}, font), common::FontMap());
    ASSERT_FALSE(stamped.ok());
    const numbrell::Error error = protocol_error(std::move(stamped).error());
    EXPECT_EQ(error.error_code(), numbrell::BadRequest);
    EXPECT_NE(error.notes().at("explanation").find(font), std::string::npos);
    EXPECT_EQ(scratch_.snapshot(), before) << "the image is untouched, and no undo copy is left";
  }
}

}  // namespace
}  // namespace pagemill::magick
