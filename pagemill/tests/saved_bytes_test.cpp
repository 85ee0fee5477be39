// The bytes a stamp and save write are fixed: other programs, and our own undo,
// read them as they are. These digests were taken from saves before any change
// of how the work is done; a faster reader, compressor or merge must give them
// back unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pagemill/src/stamp/handler.h"
#include "pagemill/src/stamp/records.h"
#include "pagemill/src/stamp/save_pdf.h"
#include "pagemill/tests/stamp_fixture.h"
#include "pagemill/tests/stamp_requests.h"

namespace pagemill::server {
namespace {

using namespace testing;

constexpr std::string_view kDate = "20240305140709+01'00";

std::string numbered(int page) { return fmt::format("NBL{:06}", page); }

RequestSpec numbered_pages(int count) {
  RequestSpec spec{.num_begin = numbered(1), .num_end = numbered(count)};
  for (int page = 1; page <= count; ++page) spec.stamps.push_back(stamp_spec(numbered(page)));
  return spec;
}

std::string sha256_of(const std::filesystem::path& path) {
  const CommandResult result = run_command("sha256sum " + quoted(path));
  return result.output.substr(0, result.output.find(' '));
}

// Stamps the file and saves the stamp, in place or under a new name; returns
// the path of the saved file. Each round draws other "random" names, as real
// stamps of one file do.
std::filesystem::path stamp_and_save(const std::filesystem::path& path, const RequestSpec& spec, int round,
                                     const std::filesystem::path& target = {}) {
  auto stamped = stamp_pdf(stamp_request(path, spec), path, kDate, [round](std::size_t n) {
    return std::string("abcdefghijklmnopqrstuvwxyz0123456789").substr(static_cast<std::size_t>(round), n);
  });
  EXPECT_TRUE(stamped.ok()) << (stamped.ok() ? "" : stamped.error().DebugString());
  if (!stamped.ok()) return path;
  const auto saved = save_pdf(std::move(std::get<PendingSave::Pdf>(stamped.value().pending.result)), target);
  EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().DebugString());
  return target.empty() ? path : target;
}

std::string with_object_streams(const ScratchFolder& folder, const std::string& bytes) {
  const auto plain = folder / "plain.pdf";
  const auto packed = folder / "packed.pdf";
  write_file(plain, bytes);
  run_command("qpdf --object-streams=generate --static-id " + quoted(plain) + " " + quoted(packed));
  return read_file(packed);
}

struct SavedBytesCase {
  std::string name;
  std::function<std::string(const ScratchFolder&)> original;
  RequestSpec spec;
  std::string sha256;
  bool renaming = false;
  int saves = 1;  // each stamps the file as the save before left it
};

void PrintTo(const SavedBytesCase& test, std::ostream* out) { *out << test.name; }

class SavedBytes : public ::testing::TestWithParam<SavedBytesCase> {};

TEST_P(SavedBytes, AreTheBytesWrittenBeforeTheSpeedWork) {
  const SavedBytesCase& test = GetParam();
  const ScratchFolder folder;
  std::filesystem::path path = folder / "document.pdf";
  write_file(path, test.original(folder));
  for (int save = 0; save < test.saves; ++save)
    path = stamp_and_save(path, test.spec, save, test.renaming ? folder / "renamed.pdf" : std::filesystem::path{});
  EXPECT_EQ(sha256_of(path), test.sha256);
  const CommandResult check = run_command("qpdf --check " + quoted(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(
    Stamping, SavedBytes,
    ::testing::Values(
        SavedBytesCase{"ThreeNumberedPages", [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(3)}); },
                       numbered_pages(3), "0f203f91d0e155c5a2771d8e14d7530f945c2e58a52e97aa429bf4285c601c1b"},
        SavedBytesCase{"OneStampOnEveryPage",
                       [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(4)}); },
                       {.stamps = {stamp_spec("CONFIDENTIAL", numbrell::TopRight)}},
                       "ddf6f2767e1619ef4f63ce578c57a866fe919ddff5ae0c4ceca814189dbe4585"},
        SavedBytesCase{"ContentArraysAndSharedResources",
                       [](const ScratchFolder&) {
                         return build_pdf(
                             {.pages = letter_pages(3), .contents_as_array = true, .resources_on_pages_node = true});
                       },
                       numbered_pages(3), "b973e09a3eb155c420eb97f4aa41d0811b1b5a64183933029b176edba4cd25de"},
        // Far larger than any read buffer, so objects straddle every buffer
        // edge.
        SavedBytesCase{"SixHundredNumberedPages",
                       [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(600)}); },
                       numbered_pages(600), "2873afbaff039e56b577380d226f7faa8ae69a8ba32285f9a83189667861bc37"},
        SavedBytesCase{"ObjectStreams",
                       [](const ScratchFolder& folder) {
                         return with_object_streams(folder, build_pdf({.pages = letter_pages(40)}));
                       },
                       numbered_pages(40), "135b963077cf2606e2e3d805192239833a8fec3afdb53ff17b98798aec3e846c"},
        SavedBytesCase{"RenamingSave", [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(2)}); },
                       numbered_pages(2), "691af11eda12bf27f155f8de44fad206b698b3dc737796678e33a86cfbb6bd31", true},
        SavedBytesCase{"StampedTwice", [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(5)}); },
                       numbered_pages(5), "34c120fa5d649467517c63fdf8536c6324dea52e80699d3b4dada1cc62101b84", false,
                       2}),
    [](const ::testing::TestParamInfo<SavedBytesCase>& test) { return test.param.name; });

}  // namespace
}  // namespace pagemill::server
