// Images as scanners and hostile senders make them, stamped and saved against Debian's
// ImageMagick 6: frames too small for the stamp, resolutions that lie or are given per
// centimetre, thumbnails among the pages, names that the undo note cannot carry, files
// changed between stamp and save, and pipes under an image's name. Each is stamped
// whole and readable, or refused with a reason and left byte for byte as it was, with
// nothing left beside it or in the undo folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>

#include "pagemill/src/magick/identify.h"
#include "pagemill/src/magick/image_pages.h"
#include "pagemill/src/magick/imagesave.h"
#include "pagemill/src/magick/imagestamp.h"
#include "pagemill/src/magick/imageundo.h"
#include "pagemill/src/server/handlers.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemillcore/src/answers/error.h"
#include "protocol/src/os_string.h"

namespace pagemill::magick {
namespace {

namespace fs = std::filesystem;
using testing::convert;
using testing::ImageScratch;
using test_support::read_file;
using testing::stamp_request;
using testing::StampOf;
using test_support::write_file;

// A white frame, so that any ink found is the stamp's.
std::vector<std::string> white(int width, int height, const std::string& density,
                               const std::string& units = "PixelsPerInch", const std::string& compression = "") {
  std::vector<std::string> arguments = {"-size", std::to_string(width) + "x" + std::to_string(height), "xc:white",
                                        "-units", units, "-density", density};
  if (!compression.empty()) arguments.insert(arguments.end(), {"-compress", compression});
  return arguments;
}

// Writes what convert makes under a plain name, then gives it the image's name, which
// convert might read as syntax.
void make_with_convert(const ImageScratch& scratch, const fs::path& image, std::vector<std::string> arguments) {
  const fs::path plain = scratch.temp_folder() / ("made" + image.extension().string());
  arguments.push_back(plain.string());
  convert(std::move(arguments));
  write_file(image, read_file(plain));
  fs::remove(plain);
}

// A TIFF of two pages with a thumbnail of the first between them, as some scanners
// write them: a reduced-resolution directory (NewSubfileType 1).
void make_tiff_with_thumbnail(const ImageScratch& scratch, const fs::path& image) {
  std::vector<std::string> pieces;
  for (const auto& [name, size, density] :
       {std::tuple{"p1.tif", "300x400", "100"}, std::tuple{"thumb.tif", "30x40", "10"},
        std::tuple{"p2.tif", "300x400", "100"}}) {
    pieces.push_back((scratch.temp_folder() / name).string());
    convert({"-size", size, "xc:white", "-units", "PixelsPerInch", "-density", density, "-compress", "LZW",
             pieces.back()});
  }
  std::vector<std::string> arguments = pieces;
  arguments.push_back(image.string());
  testing::run_tool("/usr/bin/tiffcp", arguments);
  testing::run_tool("/usr/bin/tiffset", {"-d", "1", "-s", "254", "1", image.string()});
  for (const std::string& piece : pieces) fs::remove(piece);
}

void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }

// The file's bytes; a named pipe, which has none to read, only as such.
std::string contents(const fs::path& path) {
  return fs::is_fifo(path) ? std::string("<named pipe>") : read_file(path);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> found;
  if (fs::exists(folder))
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  std::ranges::sort(found);
  return found;
}

// What another program or server does to the image between its stamp and its save.
using Change = std::function<void(const ImageScratch&, const fs::path&)>;

void append_bytes(const ImageScratch&, const fs::path& image) { write_file(image, read_file(image) + "edited"); }

void replace_by_rename(const ImageScratch& scratch, const fs::path& image) {
  const fs::path other = scratch.file("other.tmp");
  make_with_convert(scratch, other.string() + image.extension().string(), white(600, 400, "300"));
  fs::rename(other.string() + image.extension().string(), image);
}

// The same length and a later time: only the modification time tells.
void rewrite_in_place(const ImageScratch&, const fs::path& image) {
  std::string bytes = read_file(image);
  bytes.back() = static_cast<char>(bytes.back() ^ 1);
  const fs::file_time_type before = fs::last_write_time(image);
  write_file(image, bytes);
  fs::last_write_time(image, before + std::chrono::seconds(1));
}

void replace_by_fifo(const ImageScratch&, const fs::path& image) {
  fs::remove(image);
  make_fifo(image);
}

struct Refusal {
  numbrell::ErrorCode code;
  std::string says;  // found in the message
};

struct HostileCase {
  std::string name;
  std::function<void(const ImageScratch&, const fs::path&)> make;
  std::vector<StampOf> stamps = {{"ABC000001", numbrell::BottomRight, 12, 10}};
  Change between = {};
  bool renaming_save = false;  // saved under another name in the same folder
  std::optional<Refusal> stamp_refused = std::nullopt;
  std::optional<Refusal> save_refused = std::nullopt;
  // A stamped image: its pages, and how tall the stamp's ink must stand in pixels,
  // which tells the resolution it was drawn at.
  std::uint32_t pages = 1;
  int shortest_ink = 0;
  int tallest_ink = 0;
};

std::function<void(const ImageScratch&, const fs::path&)> converted(std::vector<std::string> arguments) {
  return [arguments](const ImageScratch& scratch, const fs::path& image) {
    make_with_convert(scratch, image, arguments);
  };
}

const Refusal kTooSmall{numbrell::BadRequest, "too small to be read"};
const Refusal kNotWhole{numbrell::BadRequest, "does not lie whole inside its frame of"};
const Refusal kName{numbrell::BadRequest, "line break or another control character"};
const Refusal kChanged{numbrell::OtherIoError, "changed since it was stamped"};

std::vector<HostileCase> cases() {
  // 12 points at 300 pixels per inch: 50 pixels to the size, capitals 36 tall.
  return {
      {.name = "per-centimetre.jpg", .make = converted(white(600, 400, "118.11", "PixelsPerCentimeter")),
       .shortest_ink = 30, .tallest_ink = 45},
      {.name = "per-centimetre.tif", .make = converted(white(600, 400, "118.11", "PixelsPerCentimeter", "LZW")),
       .shortest_ink = 30, .tallest_ink = 45},
      // 8.5 x 11 inches at 40 pixels per inch: a 12-point stamp is 7 pixels to the
      // size, not the 50 that would cover the picture.
      {.name = "forty-dpi.jpg", .make = converted(white(340, 440, "40")), .shortest_ink = 3, .tallest_ink = 9},
      {.name = "thumbnail.tif", .make = make_tiff_with_thumbnail,
       .stamps = {{"P1", numbrell::BottomRight, 12, 10}, {"P2", numbrell::TopLeft, 12, 10}}, .pages = 2,
       .shortest_ink = 10, .tallest_ink = 17},
      // At its own 12 pixels per inch a 12-point stamp would be 2 pixels tall.
      {.name = "twelve-dpi.tif", .make = converted(white(102, 132, "12", "PixelsPerInch", "LZW")),
       .stamp_refused = kTooSmall},
      {.name = "one-pixel.jpg", .make = converted(white(1, 1, "72")), .stamp_refused = kNotWhole},
      {.name = "one-by-16000.tif", .make = converted(white(1, 16000, "300", "PixelsPerInch", "Group4")),
       .stamp_refused = kNotWhole},
      {.name = "forty-by-4000.tif", .make = converted(white(40, 4000, "300", "PixelsPerInch", "LZW")),
       .stamp_refused = kNotWhole},
      {.name = "too-long.jpg", .make = converted(white(150, 100, "72")),
       .stamps = {{"ABC000001 CONFIDENTIAL", numbrell::BottomCenter, 12, 10}}, .stamp_refused = kNotWhole},
      {.name = "a\nb.jpg", .make = converted(white(600, 400, "300")), .stamp_refused = kName},
      {.name = "tab\there.tif", .make = converted(white(600, 400, "300", "PixelsPerInch", "LZW")),
       .stamp_refused = kName},
      {.name = "appended.jpg", .make = converted(white(600, 400, "300")), .between = append_bytes,
       .save_refused = kChanged},
      {.name = "appended-renaming.jpg", .make = converted(white(600, 400, "300")), .between = append_bytes,
       .renaming_save = true, .save_refused = kChanged},
      {.name = "renamed-over.tif", .make = converted(white(600, 400, "300", "PixelsPerInch", "LZW")),
       .between = replace_by_rename, .save_refused = kChanged},
      {.name = "same-length.jpg", .make = converted(white(600, 400, "300")), .between = rewrite_in_place,
       .save_refused = kChanged},
      {.name = "now-a-pipe.tif", .make = converted(white(600, 400, "300", "PixelsPerInch", "LZW")),
       .between = replace_by_fifo, .save_refused = kChanged},
  };
}

std::string gravity_of(int location) {
  switch (location) {
    case numbrell::TopLeft: return "northwest";
    case numbrell::TopRight: return "northeast";
    case numbrell::BottomLeft: return "southwest";
    case numbrell::BottomRight: return "southeast";
    case numbrell::TopCenter: return "north";
    default: return "south";
  }
}

// The ink (anything darker than light grey) of one frame: how tall it stands in the
// quarter at the stamp's corner, and whether any lies on the frame's outermost rows
// and columns, where a stamp cut by the edge would leave it.
struct FrameInk {
  int height_at_corner = 0;
  bool on_edge = true;
};

FrameInk ink_of(const fs::path& image, std::size_t frame, int location) {
  const std::string source = image.string() + "[" + std::to_string(frame) + "]";
  const std::vector<std::string> ink = {source, "-colorspace", "gray", "-threshold", "90%"};
  std::vector<std::string> corner = ink;
  corner.insert(corner.end(), {"-gravity", gravity_of(location), "-crop", "50%x50%+0+0", "+repage", "-negate",
                               "-trim", "-format", "%[fx:maxima] %h", "info:"});
  std::istringstream at_corner(convert(corner));
  double any = 0;
  FrameInk found;
  at_corner >> any >> found.height_at_corner;
  if (any < 0.5) found.height_at_corner = 0;
  // White laid over all but the outermost rows and columns.
  std::vector<std::string> edge = ink;
  edge.insert(edge.end(), {"(", "+clone", "-shave", "1x1", "-fill", "white", "-colorize", "100", ")", "-gravity",
                           "center", "-composite", "-format", "%[fx:minima]", "info:"});
  found.on_edge = std::stod(convert(edge)) < 0.5;
  return found;
}

class ImageHostile : public ::testing::Test {
 protected:
  void expect_untouched(const fs::path& image, const std::string& left) const {
    EXPECT_EQ(contents(image), left);
    EXPECT_EQ(names_in(scratch_.file("")), std::vector<std::string>{image.filename().string()});
    EXPECT_TRUE(names_in(scratch_.undo_folder()).empty()) << "no undo copy or record is left";
  }

  // The stamped and saved image: every stamp at its corner, whole, and at the size the
  // resolution gives; then undo gives back the very bytes.
  void expect_stamped_whole(const HostileCase& c, const fs::path& image, const std::string& before) const {
    const fs::path saved = scratch_.temp_folder() / ("saved" + image.extension().string());
    write_file(saved, read_file(image));
    EXPECT_EQ(testing::identify_format("%p\n", saved).size(), 2 * c.pages) << "the pages only are written";
    for (std::size_t page = 0; page < std::min<std::size_t>(c.pages, c.stamps.size()); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const FrameInk ink = ink_of(saved, page, c.stamps[page].location);
      EXPECT_GE(ink.height_at_corner, c.shortest_ink);
      EXPECT_LE(ink.height_at_corner, c.tallest_ink);
      EXPECT_FALSE(ink.on_edge) << "nothing of the stamp is cut by the frame's edge";
    }
    fs::remove(saved);
    const auto undone = undo_image(image);
    ASSERT_TRUE(undone.ok()) << protocol_error(undone).DebugString();
    expect_untouched(image, before);
  }

  ImageScratch scratch_;
};

TEST_F(ImageHostile, EachImageIsStampedWholeOrRefusedWithAReasonAndLeftAsItWas) {
  for (const HostileCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const fs::path image = scratch_.file(c.name);
    c.make(scratch_, image);
    const std::string before = read_file(image);

    auto stamped = stamp_image(stamp_request(image, c.stamps), ImageScratch::liberation_fonts());
    if (c.stamp_refused) {
      ASSERT_FALSE(stamped.ok());
      const numbrell::Error error = protocol_error(stamped.error());
      EXPECT_EQ(error.error_code(), c.stamp_refused->code);
      EXPECT_NE(error.notes().at("explanation").find(c.stamp_refused->says), std::string::npos)
          << error.DebugString();
      expect_untouched(image, before);
      fs::remove(image);
      continue;
    }
    ASSERT_TRUE(stamped.ok()) << stamped.error().text();
    EXPECT_EQ(stamped->response.page_count(), c.pages);
    EXPECT_EQ(stamped->response.page_stamped_count(), std::min<std::size_t>(c.pages, c.stamps.size()));
    if (c.between) c.between(scratch_, image);
    const std::string left = contents(image);

    const fs::path target = c.renaming_save ? scratch_.file("ABC000001" + image.extension().string()) : fs::path();
    auto saved = save_image(std::move(std::get<common::PendingSave::Image>(stamped.value().pending.result)), target);
    if (c.save_refused) {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(protocol_error(saved).error_code(), c.save_refused->code);
      EXPECT_NE(protocol_error(saved).notes().at("message").find(c.save_refused->says), std::string::npos)
          << protocol_error(saved).DebugString();
      expect_untouched(image, left);
    } else {
      ASSERT_TRUE(saved.ok()) << protocol_error(saved).DebugString();
      expect_stamped_whole(c, image, before);
    }
    fs::remove(image);
  }
  EXPECT_TRUE(names_in(scratch_.temp_folder()).empty()) << "no script is left";
}

TEST_F(ImageHostile, AThumbnailIsNoPageToCount) {
  const fs::path image = scratch_.file("scan.tif");
  make_tiff_with_thumbnail(scratch_, image);
  EXPECT_EQ(count_image_pages(image).value().count, 2u);
}

// What a road of the server answers for a file, run in a child that is killed when it
// has not answered in time: "code: message", or "hung".
std::string answer_within(const std::function<std::string()>& road, std::chrono::seconds limit) {
  int pipe_ends[2];
  EXPECT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    const std::string answer = road();
    (void)!::write(pipe_ends[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{pipe_ends[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      ::kill(child, SIGKILL);
      answer = "hung";
      break;
    }
    char buffer[512];
    const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (count <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

template <typename Response>
std::string told(const pagemillcore::answers::HandlerResult<Response>& result) {
  if (result.ok()) return "answered";
  const numbrell::Error error = protocol_error(result);
  const auto message = error.notes().find("message");
  return numbrell::ErrorCode_Name(error.error_code()) + ": " +
         (message == error.notes().end() ? std::string() : message->second);
}

TEST_F(ImageHostile, APipeUnderADocumentsNameIsRefusedAtOnceOnEveryRoad) {
  const server::Handlers handlers = server::real_handlers();
  const common::FontMap fonts = ImageScratch::liberation_fonts();
  const std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>> roads = {
      {"count", [&](const fs::path& path) {
         numbrell::CountPagesRequest request;
         request.set_allocated_file_path(protocol::os_string_box_from_path(path).release());
         return told(handlers.count_pages(request));
       }},
      {"stamp", [&](const fs::path& path) {
         return told(handlers.handle_stamp(stamp_request(path, {{"ABC000001"}}), fonts));
       }},
      {"undo", [&](const fs::path& path) {
         numbrell::UndoRequest request;
         request.set_allocated_file_path(protocol::os_string_box_from_path(path).release());
         return told(handlers.handle_undo(request));
       }},
  };
  for (const std::string name : {"pipe.jpg", "pipe.tif", "pipe.pdf"}) {
    const fs::path pipe = scratch_.file(name);
    make_fifo(pipe);
    for (const auto& [road, run] : roads) {
      SCOPED_TRACE(name + " " + road);
      // The fault was a wait without end in open(): a road that has not answered within
      // the limit never will.
      const std::string answer = answer_within([&, run = run] { return run(pipe); }, std::chrono::seconds(30));
      EXPECT_EQ(answer.substr(0, answer.find(':')), "OtherIoError") << answer;
      EXPECT_NE(answer.find("is not a regular file"), std::string::npos) << answer;
      EXPECT_TRUE(fs::is_fifo(pipe));
      EXPECT_EQ(names_in(scratch_.file("")), std::vector<std::string>{name});
    }
    fs::remove(pipe);
  }
  EXPECT_TRUE(names_in(scratch_.undo_folder()).empty());
}

}  // namespace
}  // namespace pagemill::magick
