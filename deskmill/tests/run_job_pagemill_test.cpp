// A stamp run and an undo run over five real servers and real documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "deskmill/src/core/documents/document_checker.h"
#include "deskmill/src/core/pool/pool_leases.h"
#include "deskmill/src/core/runs/run_job.h"
#include "deskmill/src/core/templates/stamp_location.h"
#include "deskmill/src/core/app/text.h"
#include "deskmill/tests/recording_sink.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "deskmill/tests/watched_leases.h"
#include "test_support/pdf_fixture.h"
#include "test_support/stamp_tools.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;
using pagemill::server::testing::qpdf_check;
using pagemill::server::testing::words_by_page;

// Documents in the shapes other writers give them, each clean by qpdf's check: a file
// name, its pages and how it is made (our own document, then rewritten by qpdf).
struct ShapedDocument {
  std::string name;
  int pages;
  pagemill::server::testing::DocumentSpec spec;
  std::string qpdf_options;  // none: our own classic file as it is
};

const std::vector<ShapedDocument>& ShapedDocuments() {
  using pagemill::server::testing::letter_pages;
  static const std::vector<ShapedDocument> documents = {
      {"object streams.pdf", 11, {.pages = letter_pages(11)}, "--object-streams=generate"},
      {"boxes.pdf", 5,
       {.pages = {{"[0 0 612 792]", "/CropBox [36 36 576 756]"},
                  {"[0 0 612 792]", "/Rotate 90"},
                  {"[0 0 842 595]", "/TrimBox [20 20 822 575]"},
                  {"[0 0 612 792]", "/Rotate 180 /CropBox [0 0 306 396]"},
                  {"[0 0 612 792]", "/Rotate 270 /BleedBox [0 0 612 792]"}}},
       ""},
      {"linearized.pdf", 5, {.pages = letter_pages(5)}, "--linearize"},
      {"contents arrays.pdf", 4, {.pages = letter_pages(4), .contents_as_array = true}, ""},
      {"inherited resources.pdf", 10, {.pages = letter_pages(10), .resources_on_pages_node = true},
       "--object-streams=generate"},
      {"newline before endstream.pdf", 3, {.pages = letter_pages(3)}, "--qdf --newline-before-endstream"},
      {"attachment.pdf", 2, {.pages = letter_pages(2)}, "--add-attachment '" NUMBRELL_SOURCE_DIR "/README.md' --"},
      {"two page sizes.pdf", 2, {.pages = {{"[0 0 396 612]"}, {"[0 0 1224 792]"}}}, ""},
  };
  return documents;
}

std::string ShapedBytes(const ShapedDocument& document) {
  const std::string ours = pagemill::server::testing::build_pdf(document.spec);
  return document.qpdf_options.empty() ? ours : pagemill::testing::rewritten_by_qpdf(ours, document.qpdf_options);
}

std::string Numbered(std::int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "ABC" + digits;
}

TEST(RunJobWithPagemill, TwentyDocumentsStampedOverFiveServersThenUndoneToTheirBytes) {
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
      const ShapedDocument& shaped = ShapedDocuments()[originals.size() % ShapedDocuments().size()];
      original = {folder / (prefix + shaped.name), shaped.pages, ShapedBytes(shaped)};
      ASSERT_FALSE(original.bytes.empty()) << shaped.name;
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


StampJob::Settings PlainBates() {
  StampJob::Settings settings;
  settings.bates_template = "ABC[bates-number:0001]";
  settings.location_code = kBottomCenter;
  settings.font_index = 4;
  settings.font_size_in_points = 10;
  return settings;
}

std::vector<DocumentEntry> EntriesFor(const std::vector<std::pair<fs::path, int>>& documents) {
  std::vector<DocumentEntry> entries;
  for (const auto& [path, pages] : documents)
    entries.push_back({nullptr, static_cast<std::int32_t>(entries.size()), Utf8ToWide(path.string()), pages});
  return entries;
}

// The same file named three times in the list (a folder pasted twice, say), or under
// names that differ and still lead to it (links, a path through ".."), is stamped three
// times, one stamp over the other as one server would, and undone three times to its
// original bytes: servers working on it at once each wrote their update over the
// original, so that two stamps were lost and undo could not find its way back.
TEST(RunJobWithPagemill, AFileListedThreeTimesIsStampedAndUndoneOneAfterTheOther) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);

  struct Case {
    std::string folder;
    // The document's second and third names in the list.
    std::function<std::array<fs::path, 2>(const fs::path& document)> other_names;
  };
  const std::vector<Case> cases = {
      {"same path", [](const fs::path& document) { return std::array{document, document}; }},
      {"links",
       [](const fs::path& document) {
         const fs::path symbolic = document.parent_path() / "symbolic.pdf";
         const fs::path hard = document.parent_path() / "hard.pdf";
         fs::create_symlink(document.filename(), symbolic);
         fs::create_hard_link(document, hard);
         return std::array{symbolic, hard};
       }},
      {"dots",
       [](const fs::path& document) {
         const fs::path folder = document.parent_path();
         return std::array{folder / ".." / folder.filename() / document.filename(), folder / "." / document.filename()};
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.folder);
    fs::create_directories(world.root() / test.folder);
    const fs::path document = world.root() / test.folder / "twice.pdf";
    const std::string original = pagemill::testing::pdf_with_pages(3, "3");
    std::ofstream(document, std::ios::binary) << original;
    const auto [second, third] = test.other_names(document);
    const std::vector<std::pair<fs::path, int>> documents = {{document, 3}, {second, 3}, {third, 3}};

    StampJob job(PlainBates());
    job.SetRunTotals(3, 9);
    RecordingSink stamp_sink;
    RunJob(std::move(job), EntriesFor(documents), stamp_sink, leases).ThreadMain();
    EXPECT_EQ(stamp_sink.shownText().find(L"Error"), std::wstring::npos) << WideToUtf8(stamp_sink.shownText());
    EXPECT_EQ(qpdf_check(document).exit_code, 0);
    const auto pages = words_by_page(document);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t page = 0; page < pages.size(); ++page) {
      for (const std::int64_t number : {1, 4, 7}) {
        const std::string wanted = Numbered(number + static_cast<std::int64_t>(page));
        EXPECT_TRUE(std::any_of(pages[page].words.begin(), pages[page].words.end(),
                                [&](const auto& word) { return word.text == wanted; }))
            << "page " << page + 1 << " lacks " << wanted;
      }
    }

    RecordingSink undo_sink;
    RunJob(EntriesFor(documents), undo_sink, leases).ThreadMain();
    EXPECT_EQ(undo_sink.shownText().find(L"Error"), std::wstring::npos) << WideToUtf8(undo_sink.shownText());
    EXPECT_TRUE(ReadText(document) == original) << "the file differs after three undos";
  }
}

// The list may hold another page count than the document now has (a list kept while
// the document changed): a run that learns the real count from the stamp answer numbers
// such documents again, and every page of the run ends with one number of its own,
// without gap or repeat.
TEST(RunJobWithPagemill, DocumentsListedWithAnotherPageCountEndNumberedOncePerPage) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  const auto page = [](int parent, const std::string& extra) {
    return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 612 792] " + extra + " >>";
  };
  // Three pages, the first of which also carries an empty /Kids.
  const std::string page_with_kids = pdfkiln::test::classic_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
       page(2, "/Kids []"), page(2, ""), page(2, "")});
  struct Document {
    const char* name;
    std::string bytes;
    int listed_pages;  // what the list holds
    int real_pages;
  };
  const std::vector<Document> documents = {
      {"listed 1 of 3.pdf", pagemill::testing::pdf_with_pages(3, "3"), 1, 3},
      {"listed 5 of 3.pdf", pagemill::testing::pdf_with_pages(3, "3"), 5, 3},
      {"page with kids.pdf", page_with_kids, 3, 3},
      {"honest.pdf", pagemill::testing::pdf_with_pages(2, "2"), 2, 2},
  };
  std::vector<std::pair<fs::path, int>> listed;
  int listed_total = 0;
  for (const Document& document : documents) {
    const fs::path path = world.root() / document.name;
    std::ofstream(path, std::ios::binary) << document.bytes;
    listed.push_back({path, document.listed_pages});
    listed_total += document.listed_pages;
  }

  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  StampJob job(PlainBates());
  job.SetRunTotals(static_cast<std::int32_t>(documents.size()), listed_total);
  RecordingSink sink;
  RunJob(std::move(job), EntriesFor(listed), sink, leases).ThreadMain();
  EXPECT_EQ(sink.shownText().find(L"Error"), std::wstring::npos) << WideToUtf8(sink.shownText());

  std::int64_t next = 1;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i].name);
    EXPECT_EQ(qpdf_check(listed[i].first).exit_code, documents[i].name == std::string("page with kids.pdf") ? 3 : 0);
    const auto pages = words_by_page(listed[i].first);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(documents[i].real_pages));
    for (const auto& shown : pages) {
      ASSERT_EQ(shown.words.size(), 1u) << "page " << next;
      EXPECT_EQ(shown.words[0].text, Numbered(next++)) << sink.csvText();
    }
  }
}

// A one-page PDF whose page tree claims 9,999,999,999 pages: readers show as many pages
// as the tree claims, so the server refuses it at the check; a run handed the count
// anyway (a list of an older version) is refused it too, uses up no more numbers than
// the page the file holds, and numbers the next document after it. The CSV rows follow
// the list.
TEST(RunJobWithPagemill, APageTreeThatClaimsBillionsOfPagesIsRefusedAndUsesUpOneNumber) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  const fs::path claims = world.root() / "claims billions.pdf";
  const std::string claims_bytes = pdfkiln::test::classic_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 9999999999 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  std::ofstream(claims, std::ios::binary) << claims_bytes;
  const fs::path after = world.root() / "after.pdf";
  std::ofstream(after, std::ios::binary) << pagemill::testing::pdf_with_pages(2, "2");

  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  {
    RecordingSink check_sink;
    check_sink.AnswerWaits(true);
    ProgressReporter reporter(check_sink, true);
    const auto checked = CheckDocuments(reporter, leases, {Utf8ToWide(claims.string()), Utf8ToWide(after.string())}, false);
    ASSERT_TRUE(checked);
    ASSERT_EQ(checked->size(), 1u);
    EXPECT_EQ(checked->front().path, Utf8ToWide(after.string()));
    EXPECT_NE(check_sink.shownText().find(Utf8ToWide(claims.string()) + L" is a PDF document that is damaged"),
              std::wstring::npos)
        << WideToUtf8(check_sink.shownText());
  }
  StampJob job(PlainBates());
  job.SetRunTotals(2, 1410065409);
  RecordingSink sink;
  RunJob(std::move(job), EntriesFor({{claims, 1410065407}, {after, 2}}), sink, leases).ThreadMain();
  const std::vector<std::string> csv = Lines(sink.csvText());
  ASSERT_EQ(csv.size(), 3u) << sink.csvText();
  EXPECT_TRUE(csv[1].starts_with(",," + claims.string() + ",,\"Not stamped. The file is damaged")) << csv[1];
  EXPECT_EQ(csv[2], "0002,0003," + after.string() + ",,");
  EXPECT_EQ(qpdf_check(after).exit_code, 0);
  const auto pages = words_by_page(after);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].words.at(0).text, "ABC0002");
  EXPECT_EQ(pages[1].words.at(0).text, "ABC0003");
  RecordingSink undo_sink;
  RunJob(EntriesFor({{claims, 1}, {after, 2}}), undo_sink, leases).ThreadMain();
  EXPECT_TRUE(ReadText(claims) == claims_bytes) << "the document differs after undo";
}

// Whether `chattr +i` works here; root writes through any file mode, so an immutable
// file is how a test run by root gets a document it cannot write.
bool MakeImmutable(const fs::path& path, bool immutable) {
  const std::string command = std::string("chattr ") + (immutable ? "+i '" : "-i '") + path.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(RunJobWithPagemill, DocumentsThatCannotBeStampedGetOneErrorEachAndStayAsTheyWere) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  const fs::path folder = world.root() / "docs";
  fs::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
  };
  const std::string good = pagemill::testing::pdf_with_pages(2, "2");
  const fs::path first = write("first.pdf", good);
  const fs::path damaged = write("damaged.pdf", good.substr(0, good.size() / 3));
  const fs::path missing = folder / "missing.pdf";
  const fs::path locked = write("locked.pdf", good);
  const bool can_lock = ::geteuid() != 0 ? (fs::permissions(locked, fs::perms::owner_read), true) : MakeImmutable(locked, true);
  const fs::path last = write("last.pdf", good);
  std::vector<std::pair<fs::path, int>> documents = {{first, 2}, {damaged, 2}, {missing, 2}, {locked, 2}, {last, 2}};
  // Encrypted as most are: AES-256 with an empty user password.
  const fs::path encrypted = write(
      "encrypted.pdf", pagemill::testing::rewritten_by_qpdf(pagemill::testing::pdf_with_pages(1, "1"), "--encrypt '' owner 256 --"));
  documents.insert(documents.begin() + 2, {encrypted, 1});
  std::map<fs::path, std::string> before;
  for (const auto& [path, pages] : documents)
    if (fs::exists(path)) before[path] = ReadText(path);

  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  StampJob job(PlainBates());
  job.SetRunTotals(static_cast<std::int32_t>(documents.size()), 12);
  RecordingSink sink;
  RunJob(std::move(job), EntriesFor(documents), sink, leases).ThreadMain();
  if (can_lock) MakeImmutable(locked, false);

  const std::vector<std::string> csv = Lines(sink.csvText());
  const std::wstring log = sink.shownText();
  std::vector<fs::path> failed = {damaged, missing};
  if (can_lock) failed.push_back(locked);
  failed.push_back(encrypted);
  for (const fs::path& path : failed) {
    EXPECT_EQ(std::count_if(csv.begin(), csv.end(), [&](const std::string& line) { return line.starts_with(",," + path.string() + ","); }), 1)
        << path << "\n" << sink.csvText();
    EXPECT_NE(log.find(Utf8ToWide(path.string()) + L" was not stamped and is unchanged:\r\n"), std::wstring::npos) << path;
    if (before.contains(path)) {
      EXPECT_TRUE(ReadText(path) == before[path]) << path << " changed";
    }
  }
  EXPECT_FALSE(fs::exists(missing));
  for (const fs::path& path : {first, last}) {
    EXPECT_NE(ReadText(path), before[path]) << path << " was not stamped";
    EXPECT_EQ(qpdf_check(path).exit_code, 0) << path;
  }
  std::size_t errors = 0;
  for (std::size_t at = log.find(L" was not stamped and is unchanged:"); at != std::wstring::npos;
       at = log.find(L" was not stamped and is unchanged:", at + 1))
    ++errors;
  EXPECT_EQ(errors, failed.size()) << WideToUtf8(log);
  EXPECT_TRUE(log.starts_with(L"0001-0002  " + Utf8ToWide(first.string()) + L"\r\n")) << WideToUtf8(log);
  EXPECT_TRUE(sink.csvText().ends_with("\n0010,0011," + last.string() + ",,\n")) << sink.csvText();
}

TEST(RunJobWithPagemill, CancelLeavesUnsavedDocumentsAsTheyWereAndNoServerBehind) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  std::vector<std::pair<fs::path, int>> documents;
  std::map<fs::path, std::string> before;
  for (int i = 0; i < 5; ++i) {
    const fs::path path = world.root() / ("doc " + std::to_string(i) + ".pdf");
    std::ofstream(path, std::ios::binary) << pagemill::testing::pdf_with_pages(200, "200");
    documents.push_back({path, 200});
    before[path] = ReadText(path);
  }
  {
    ServerPool pool;
    for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
    WatchedLeases leases(pool);
    RecordingSink sink;
    // Stamp answers are taken as they come: the cancel comes as the second save goes out.
    leases.on_send = [&](const std::string& uri, const std::string& document) {
      if (uri == "/nbl/save" && document == documents[1].first.string()) sink.cancels.RequestCancel();
    };
    StampJob job(PlainBates());
    job.SetRunTotals(5, 1000);
    RunJob(std::move(job), EntriesFor(documents), sink, leases).ThreadMain();

    EXPECT_TRUE(sink.shownText().ends_with(L"Canceled\r\n")) << WideToUtf8(sink.shownText());
    // Two saved, three named as not stamped.
    const std::vector<std::string> csv = Lines(sink.csvText());
    ASSERT_EQ(csv.size(), 6u) << sink.csvText();
    for (std::size_t row = 3; row < 6; ++row)
      EXPECT_EQ(csv[row], ",," + documents[row - 1].first.string() + ",,Not stamped: the run was canceled first; stamp it in a new run.");
    for (int i = 0; i < 5; ++i) {
      const fs::path& path = documents[static_cast<std::size_t>(i)].first;
      if (i < 2) {
        EXPECT_NE(ReadText(path), before[path]) << path;
        EXPECT_EQ(qpdf_check(path).exit_code, 0) << path;
        // Saved whole: the numbers of its CSV row are on its first and last page.
        const auto pages = words_by_page(path);
        ASSERT_EQ(pages.size(), 200u);
        EXPECT_EQ(pages.front().words.at(0).text, Numbered(1 + 200 * i));
        EXPECT_EQ(pages.back().words.at(0).text, Numbered(200 + 200 * i));
        EXPECT_EQ(csv[static_cast<std::size_t>(i) + 1],
                  Numbered(1 + 200 * i).substr(3) + "," + Numbered(200 + 200 * i).substr(3) + "," + path.string() + ",,");
      } else {
        EXPECT_TRUE(ReadText(path) == before[path]) << path << " changed without being saved";
      }
    }
    EXPECT_EQ(leases.restarts, 3);
    EXPECT_TRUE(Eventually([] { return ChildrenOfThisProcess().size() == ServerPool::kServerCount; }));
  }
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

// A folder whose entries cannot change: immutable for root, which passes any mode,
// read-only for anyone else. Changeable again when the test ends, whatever happens.
class UnchangeableFolder {
 public:
  explicit UnchangeableFolder(fs::path folder) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      locked_ = true;
    } else {
      locked_ = MakeImmutable(folder_, true);
    }
  }
  ~UnchangeableFolder() { Unlock(); }
  UnchangeableFolder(const UnchangeableFolder&) = delete;
  UnchangeableFolder& operator=(const UnchangeableFolder&) = delete;

  bool locked() const { return locked_; }
  void Unlock() {
    if (!locked_) return;
    if (::geteuid() != 0)
      fs::permissions(folder_, fs::perms::owner_all);
    else
      MakeImmutable(folder_, false);
    locked_ = false;
  }

 private:
  fs::path folder_;
  bool locked_ = false;
};

// A rename into a folder that may not be changed: the save is refused before anything
// is written, and the log and the CSV say the document was not stamped.
TEST(RunJobWithPagemill, ARenameTheFolderRefusesLeavesTheDocumentUnstampedAndSaysSo) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  const fs::path folder = world.root() / "locked";
  fs::create_directories(folder);
  const fs::path document = folder / "old.pdf";
  const std::string original = pagemill::testing::pdf_with_pages(2, "2");
  std::ofstream(document, std::ios::binary) << original;
  const fs::path renamed = folder / "Renamed 0001.pdf";
  UnchangeableFolder lock(folder);
  if (!lock.locked()) GTEST_SKIP() << "the folder cannot be made unchangeable here";

  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  StampJob::Settings settings = PlainBates();
  settings.document_rename_template = "Renamed [first-bates:0001]";
  StampJob job(settings);
  job.SetRunTotals(1, 2);
  RecordingSink sink;
  RenameRecorder renames;
  std::vector<DocumentEntry> entries = EntriesFor({{document, 2}});
  entries[0].owner = &renames;
  RunJob(std::move(job), entries, sink, leases).ThreadMain();

  EXPECT_FALSE(fs::exists(renamed));
  EXPECT_TRUE(renames.renames.empty());
  // The server refuses the rename before it writes anything, so the document stays as it
  // was and the user is told why in plain words.
  EXPECT_TRUE(ReadText(document) == original) << "the document changed";
  const std::wstring refused = Utf8ToWide(document.string()) + L" was not stamped and is unchanged:\r\n";
  EXPECT_TRUE(sink.shownText().starts_with(refused)) << WideToUtf8(sink.shownText());
  EXPECT_NE(sink.shownText().find(L"Make them writable for you"), std::wstring::npos) << WideToUtf8(sink.shownText());
  const std::vector<std::string> csv = Lines(sink.csvText());
  ASSERT_GE(csv.size(), 2u) << sink.csvText();
  EXPECT_TRUE(csv[1].starts_with(",," + document.string() + ",,\"Not stamped.")) << csv[1];
}

// A document handed over without its count, and two documents that a rename template
// gives one name: the first is stamped with its real count, the second of the pair is
// refused before anything is written.
TEST(RunJobWithPagemill, AnUnknownCountAndASecondDocumentForOneNameAreHandledCleanly) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  const auto write = [&](const std::string& name, int pages) {
    const fs::path path = world.root() / name;
    std::ofstream(path, std::ios::binary) << pagemill::testing::pdf_with_pages(pages, std::to_string(pages));
    return path;
  };
  const fs::path unknown = write("unknown.pdf", 3);
  ServerPool pool;
  for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
  PoolLeases leases(pool);
  {
    StampJob job(PlainBates());
    job.SetRunTotals(1, 0);
    RecordingSink sink;
    RunJob(std::move(job), EntriesFor({{unknown, 0}}), sink, leases).ThreadMain();
    EXPECT_EQ(sink.csvText(), std::string(kCsvHeader) + "0001,0003," + unknown.string() + ",,\n");
    EXPECT_EQ(words_by_page(unknown).size(), 3u);
  }
  const fs::path first = write("first.pdf", 2);
  const fs::path second = write("second.pdf", 2);
  const std::string second_bytes = ReadText(second);
  StampJob::Settings settings = PlainBates();
  settings.document_rename_template = "Same";
  StampJob job(settings);
  job.SetRunTotals(2, 4);
  RecordingSink sink;
  RunJob(std::move(job), EntriesFor({{first, 2}, {second, 2}}), sink, leases).ThreadMain();
  const fs::path same = world.root() / "Same.pdf";
  const std::vector<std::string> csv = Lines(sink.csvText());
  ASSERT_EQ(csv.size(), 3u) << sink.csvText();
  EXPECT_EQ(csv[1], "0001,0002," + first.string() + "," + same.string() + ",");
  EXPECT_TRUE(csv[2].starts_with(",," + second.string() + ",,")) << csv[2];
  EXPECT_NE(csv[2].find("File exists"), std::string::npos) << csv[2];
  EXPECT_TRUE(ReadText(second) == second_bytes) << "the refused document changed";
  EXPECT_FALSE(fs::exists(first));
}

// Cancel while a server stamps a long scan: the run ends at once, the scan stays as it
// was, and the server that had it is ended.
TEST(RunJobWithPagemill, CancelDuringALargeScanEndsTheRunAtOnce) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  const fs::path scan = world.root() / "scan.tif";
  if (!MakeScan(scan, 24)) GTEST_SKIP() << "ImageMagick cannot make the scan here";
  const std::string before = ReadText(scan);
  {
    ServerPool pool;
    for (const LeaseId lease : LeaseAll(pool, ServerPool::kServerCount)) pool.release(lease);
    PoolLeases leases(pool);
    StampJob job(PlainBates());
    job.SetRunTotals(1, 24);
    RecordingSink sink;
    RunJob run(std::move(job), EntriesFor({{scan, 24}}), sink, leases);
    run.Start();
    ASSERT_TRUE(Eventually([] { return GrandchildRuns(); }));
    const auto canceled_at = std::chrono::steady_clock::now();
    sink.cancels.RequestCancel();
    // The bound only proves that nothing hangs; the time taken is recorded.
    ASSERT_TRUE(Eventually([&] { return sink.Count<FinishedEvent>() == 1; }, std::chrono::seconds(10)));
    RecordProperty("cancel_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - canceled_at)
                                                     .count()));
    EXPECT_EQ(sink.shownText(), Utf8ToWide(scan.string()) +
                                    L" was not stamped: the run was canceled first; stamp it in a new run.\r\nCanceled\r\n");
    EXPECT_EQ(sink.csvText(), std::string(kCsvHeader) + ",," + scan.string() +
                                  ",,Not stamped: the run was canceled first; stamp it in a new run.\n");
    // The server that had the scan is ended, with what it started.
    EXPECT_TRUE(Eventually([] { return !GrandchildRuns() && ChildrenOfThisProcess().size() == ServerPool::kServerCount; }));
    EXPECT_TRUE(ReadText(scan) == before) << "the scan changed without being saved";
  }
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(world.root()))
    if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"scan.tif"});
}

}  // namespace
}  // namespace deskmill
