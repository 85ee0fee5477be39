// ImageMagick that lies or hangs: a fake magick answers identify truthfully (through
// Debian's identify) and runs its stamping scripts badly. The image must stay byte for
// byte as it was, the answer must say what went wrong, no stamped copy may be left
// behind, and the server must go on answering.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pagemill/src/server/dispatch.h"
#include "pagemill/tests/magick_image_fixtures.h"
#include "protocol/src/os_string.h"

namespace pagemill::magick::testing {
namespace {

namespace fs = std::filesystem;
using protocol::os_string_box_from_path;

// A MAGICK_HOME whose magick runs `script_body` for "-script", with $image the image
// (the first file the script reads, without a frame selector) and $out the output
// that the script names, each without its format.
class FakeMagick {
 public:
  explicit FakeMagick(const std::string& script_body) : home_("MAGICK_HOME", folder_.path().string()) {
    const fs::path program = folder_.path() / "magick";
    write_file(program,
               "#!/bin/sh\n"
               "if [ \"$1\" = identify ]; then shift; exec " + (kSystemMagickHome / "identify").string() +
                   " -quiet -ping \"$@\"; fi\n"
                   "image=$(grep -o '\"[A-Z]*:[^\"[]*' \"$2\" | head -n 1 | sed 's/^\"[A-Z]*://')\n"
                   "out=$(sed -n 's/^.* -write \"[A-Z]*:\\(.*\\)\"$/\\1/p' \"$2\")\n" +
                   script_body + "\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
  }

 private:
  ScratchFolder folder_;
  ScopedEnv home_;
};

numbrell::RequestWrapper request(const std::string& uri, const fs::path& path) {
  numbrell::RequestWrapper wrapper;
  wrapper.set_uri(uri);
  if (uri == "/nbl/stamp") *wrapper.mutable_stamp() = stamp_request(path, {{"B1"}, {"B2"}, {"B3", 0, 12, 10, true}});
  if (uri == "/nbl/countpages")
    wrapper.mutable_count_pages()->set_allocated_file_path(os_string_box_from_path(path).release());
  if (uri == "/nbl/save") wrapper.mutable_save();
  return wrapper;
}

numbrell::ResponseWrapper serve(server::ServerState& state, const server::Handlers& handlers,
                                const numbrell::RequestWrapper& wrapper) {
  numbrell::ResponseWrapper reply;
  EXPECT_TRUE(reply.ParseFromString(server::dispatch(state, handlers, wrapper).value()));
  return reply;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FailingMagick, AStampThatImageMagickSpoilsLeavesTheImageAsItWas) {
  struct Case {
    const char* name;
    const char* script_body;
    numbrell::ErrorCode code;
    const char* message_part;
    std::chrono::milliseconds script_limit = MagickTimeLimits{}.script;
  };
  const Case cases[] = {
      {"exits 0 with a truncated output", "head -c 200 \"$image\" > \"$out\"", numbrell::Corrupt, "cannot be read back"},
      {"exits 0 with an empty output", ": > \"$out\"", numbrell::Corrupt, "cannot be read back"},
      {"exits 0 with the first frame only", "/usr/bin/convert \"$image[0]\" \"$out\"", numbrell::Corrupt,
       "holds 300x400 where 300x400, 300x400, "},
      {"exits 0 with the image unstamped", "cp \"$image\" \"$out\"", numbrell::Corrupt, "holds 300x400, 300x400, 300x400 where"},
      {"fails saying why", "printf 'convert: unable to read font `Arial\\047.\\033[0m\\n' >&2; exit 1",
       numbrell::Corrupt, ": convert: unable to read font `Arial'.?[0m\r\n"},
      // Only the hanging script is held to a short limit: a test must not wait a minute
      // for it, and the runs that do end must not be stopped on a busy machine.
      {"hangs", "sleep 600", numbrell::OtherIoError, "did not finish within its time limit of 500 ms and was stopped",
       std::chrono::milliseconds(500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MagickTimeLimits limits;
    limits.script = c.script_limit;
    limits.script_per_frame = limits.script_per_megapixel = std::chrono::milliseconds(0);
    const server::Handlers handlers = server::real_handlers(limits);
    const ImageScratch scratch;
    const fs::path scan = scratch.file("scan.tif");
    write_three_frame_tiff(scan);
    const std::string original = read_file(scan);
    const FakeMagick magick(c.script_body);
    server::ServerState state;
    state.fonts = ImageScratch::liberation_fonts();

    const numbrell::ResponseWrapper stamped = serve(state, handlers, request("/nbl/stamp", scan));
    ASSERT_TRUE(stamped.has_error()) << stamped.DebugString();
    EXPECT_EQ(stamped.error().error_code(), c.code) << stamped.DebugString();
    EXPECT_NE(stamped.error().notes().at("message").find(c.message_part), std::string::npos)
        << stamped.error().notes().at("message");
    EXPECT_EQ(serve(state, handlers, request("/nbl/save", scan)).error().error_code(), numbrell::NoPendingSave);

    EXPECT_EQ(read_file(scan), original);
    EXPECT_EQ(names_in(scan.parent_path()), std::vector<std::string>{"scan.tif"});
    EXPECT_EQ(serve(state, handlers, request("/nbl/countpages", scan)).count_pages().page_count(), 3u);
  }
}

TEST(FailingMagick, ADiscardedImageStampTakesItsStampedCopyAlong) {
  const ImageScratch scratch;
  const fs::path scan = scratch.file("scan.tif");
  write_three_frame_tiff(scan);
  const std::string original = read_file(scan);
  const server::Handlers handlers = server::real_handlers();
  {
    server::ServerState state;
    state.fonts = ImageScratch::liberation_fonts();
    // The pending stamped copy waits beside the image without a name, which a server
    // that dies would not leave behind, and nothing waits in the temporary folder.
    ASSERT_TRUE(serve(state, handlers, request("/nbl/stamp", scan)).has_stamp());
    EXPECT_EQ(names_in(scan.parent_path()), std::vector<std::string>{"scan.tif"});
    EXPECT_TRUE(names_in(scratch.temp_folder()).empty());
    ASSERT_TRUE(serve(state, handlers, request("/nbl/countpages", scan)).has_count_pages());

    // Still pending when the connection ends.
    ASSERT_TRUE(serve(state, handlers, request("/nbl/stamp", scan)).has_stamp());
  }
  EXPECT_EQ(names_in(scan.parent_path()), std::vector<std::string>{"scan.tif"});
  EXPECT_TRUE(names_in(scratch.temp_folder()).empty()) << "no script and no stamped copy are left";
  EXPECT_EQ(read_file(scan), original);
}

}  // namespace
}  // namespace pagemill::magick::testing
