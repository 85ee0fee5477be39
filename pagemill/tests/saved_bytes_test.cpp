// The bytes a stamp and save write are fixed: other programs, and our own undo,
// read them as they are. These digests were taken from saves before any change
// of how the work is done (last when the stamp font's encoding became plain
// WinAnsiEncoding); a faster reader, compressor or merge must give them back
// unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pagemill/src/common/records.h"
#include "pagemill/src/stamp/handler.h"
#include "pagemill/src/stamp/save_pdf.h"
#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/stamp_requests.h"
#include "test_support/stamp_fixture.h"

namespace pagemill::stamp {
namespace {

using namespace server::testing;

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
  EXPECT_TRUE(stamped.ok()) << (stamped.ok() ? "" : protocol_error(stamped).DebugString());
  if (!stamped.ok()) return path;
  const auto saved = save_pdf(std::move(std::get<common::PendingSave::Pdf>(stamped.value().pending.result)), target);
  EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : protocol_error(saved).DebugString());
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
                       numbered_pages(3), "26dc71c3b533ee00cd8755a9aa4d95f873322d2f26c2f246a27798825dfb54cd"},
        SavedBytesCase{"OneStampOnEveryPage",
                       [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(4)}); },
                       {.stamps = {stamp_spec("CONFIDENTIAL", numbrell::TopRight)}},
                       "e491aabe206cfbac845d66e7a8a22d109ee9a1eeefefb93ace997a9f755ad3bd"},
        SavedBytesCase{"ContentArraysAndSharedResources",
                       [](const ScratchFolder&) {
                         return build_pdf(
                             {.pages = letter_pages(3), .contents_as_array = true, .resources_on_pages_node = true});
                       },
                       numbered_pages(3), "f9afadda5b5b4e543ea7ab34e34a70e192db270d177f283950505ceab1ce4e8c"},
        // Far larger than any read buffer, so objects straddle every buffer
        // edge.
        SavedBytesCase{"SixHundredNumberedPages",
                       [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(600)}); },
                       numbered_pages(600), "f82be4ad0158ece18c853203c3280ba426602647c585a2d4b96e54805400a123"},
        SavedBytesCase{"ObjectStreams",
                       [](const ScratchFolder& folder) {
                         return with_object_streams(folder, build_pdf({.pages = letter_pages(40)}));
                       },
                       numbered_pages(40), "ecad96465b1ac06cdd5004da0dac71c2e0f44d1a4eca75c3636f2e7a183a42d9"},
        SavedBytesCase{"RenamingSave", [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(2)}); },
                       numbered_pages(2), "cec580e62c8f093206d910f412b5684fa6645a448bb8d29601e246e1ecf8cb64", true},
        SavedBytesCase{"StampedTwice", [](const ScratchFolder&) { return build_pdf({.pages = letter_pages(5)}); },
                       numbered_pages(5), "5178649f781a6703b5683339c9c46c640b228ef63fff83fa900e39fd40bc1780", false,
                       2}),
    [](const ::testing::TestParamInfo<SavedBytesCase>& test) { return test.param.name; });

}  // namespace
}  // namespace pagemill::stamp
