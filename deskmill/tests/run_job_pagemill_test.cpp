// A stamp run and an undo run over five real servers and real documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "deskmill/src/core/pool_leases.h"
#include "deskmill/src/core/run_job.h"
#include "deskmill/src/core/stamp_location.h"
#include "deskmill/src/core/text.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "pagemill/tests/pdf_fixture.h"
#include "pagemill/tests/stamp_tools.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::qpdf_check;
using pagemill::server::testing::words_by_page;

struct RenameRecorder : RenameSink {
  void PostRenamed(RenamedDocument renamed) override { renames.push_back(std::move(renamed)); }
  std::vector<RenamedDocument> renames;
};

// Corpus documents that qpdf checks clean, with their page counts.
const std::vector<std::pair<std::string, int>> kCorpusDocuments = {
    {"qpdf__qtest__qpdf__11-pages.pdf", 11},
    {"qpdf__qtest__qpdf__boxes2.pdf", 5},
    {"qpdf__qtest__qpdf__lin-special.pdf", 5},
    {"qpdf__qtest__qpdf__link-annots.pdf", 4},
    {"qpdf__qtest__qpdf__outlines-split-01-10.pdf", 10},
    {"qpdf__qtest__qpdf__newline-before-endstream-qdf.pdf", 3},
    {"examples__qtest__attach-file__output.pdf", 2},
    {"examples__qtest__double-page-size__in.pdf", 2},
};

std::string Numbered(std::int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "ABC" + digits;
}

TEST(RunJobWithPagemill, TwentyDocumentsStampedOverFiveServersThenUndoneToTheirBytes) {
  // A worktree beside the checkout may point at the corpus through the environment.
  const char* const corpus_override = std::getenv("NUMBRELL_CORPUS_DIR");
  const fs::path corpus = fs::path(corpus_override != nullptr ? corpus_override : NUMBRELL_CORPUS_DIR) / "files";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const PoolWorld world(PAGEMILL_PROGRAM);
  const fs::path folder = world.root() / "docs, 2024";  // a comma in every path: quoted CSV fields

  struct Original {
    fs::path path;
    int pages;
    std::string bytes;
  };
  std::vector<Original> originals;
  fs::create_directories(folder);
  for (int i = 0; i < 20; ++i) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", i + 1);
    Original original;
    if (i % 5 == 1 || i % 5 == 3) {
      const auto& [name, pages] = kCorpusDocuments[static_cast<std::size_t>(originals.size() % kCorpusDocuments.size())];
      original = {folder / (prefix + name), pages, ReadText(corpus / name)};
    } else {
      const int pages = 1 + (i * 7) % 13;
      original = {folder / (prefix + std::string("made.pdf")), pages, pagemill::testing::pdf_with_pages(pages, std::to_string(pages))};
    }
    std::ofstream(original.path, std::ios::binary) << original.bytes;
    originals.push_back(std::move(original));
  }

  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  RenameRecorder renames;
  std::vector<DocumentEntry> entries;
  std::int64_t total_pages = 0;
  for (const Original& original : originals) {
    entries.push_back({&renames, static_cast<std::int32_t>(entries.size()), Utf8ToWide(original.path.string()), original.pages});
    total_pages += original.pages;
  }

  StampJob::Settings settings;
  settings.bates_template = "ABC[bates-number:0001]";
  settings.location_code = kBottomRight;
  settings.distance_in_points = 24;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
  settings.document_rename_template = "[first-bates:0001] [file-name]";
  StampJob job(settings);
  job.SetRunTotals(20, total_pages);
  RecordingSink stamp_sink;
  RunJob(std::move(job), entries, stamp_sink, leases).ThreadMain();

  std::string expected_csv(kCsvHeader);
  std::int64_t next = 1;
  std::vector<fs::path> stamped;
  for (const Original& original : originals) {
    const std::string first = Numbered(next);
    const std::string last = Numbered(next + original.pages - 1);
    const fs::path renamed = folder / (first.substr(3) + " " + original.path.filename().string());
    expected_csv += first.substr(3) + "," + last.substr(3) + ",\"" + original.path.string() + "\",\"" + renamed.string() + "\",\n";
    stamped.push_back(renamed);

    EXPECT_FALSE(fs::exists(original.path)) << original.path;
    const auto pages = words_by_page(renamed);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(original.pages)) << renamed;
    for (const auto& page : pages) {
      const std::string wanted = Numbered(next++);
      const bool found = std::any_of(page.words.begin(), page.words.end(), [&](const auto& word) { return word.text == wanted; });
      EXPECT_TRUE(found) << renamed << " lacks " << wanted;
    }
    const auto check = qpdf_check(renamed);
    EXPECT_EQ(check.exit_code, 0) << renamed << "\n" << check.output;
  }
  EXPECT_EQ(stamp_sink.csvText(), expected_csv);
  EXPECT_EQ(renames.renames.size(), 20u);
  EXPECT_EQ(stamp_sink.shownText().find(L"Error"), std::wstring::npos) << WideToUtf8(stamp_sink.shownText());

  std::vector<DocumentEntry> undo_entries;
  for (const fs::path& path : stamped) undo_entries.push_back({&renames, static_cast<std::int32_t>(undo_entries.size()), Utf8ToWide(path.string()), 0});
  RecordingSink undo_sink;
  RunJob(std::move(undo_entries), undo_sink, leases).ThreadMain();
  for (const Original& original : originals) {
    ASSERT_TRUE(fs::exists(original.path)) << original.path;
    EXPECT_TRUE(ReadText(original.path) == original.bytes) << original.path << " differs after undo";
  }
  EXPECT_EQ(renames.renames.size(), 40u);
  EXPECT_EQ(undo_sink.shownText().find(L"Error"), std::wstring::npos) << WideToUtf8(undo_sink.shownText());
}

}  // namespace
}  // namespace deskmill
