// Every real-world PDF of the shared corpus goes through the real pagemill over its
// socket: page counts agree with qpdf's, clean files stamp, save and undo to the same
// bytes, and files we cannot handle answer an error and stay untouched. The PDF library
// opens each of them on its own as well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support/corpus.h"
#include "test_support/scratch.h"
#include "pagemill_session.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "platform/src/process.h"

namespace pagemill::testing {
namespace {

namespace fs = std::filesystem;

struct CorpusFile {
  std::string name;
  int qpdf_check = 0;  // 0 clean, 3 warnings, 2 errors
  bool encrypted = false;
  std::optional<std::uint32_t> pages;
};

// Clean files that we answer with an error, and why. Each is named in the notes of
// the work that left it so.
const std::map<std::string, std::string>& known_unhandled() {
  static const std::map<std::string, std::string> files{
      {"qpdf__qtest__qpdf__bad-xref.pdf",
       "its cross-reference rows carry text after them and blank lines between them, and an object is missing: "
       "the rows read at no one length, and a damaged table is not rebuilt from the objects"},
      {"qpdf__qtest__qpdf__tiff-predictor.pdf",
       "its cross-reference stream uses the TIFF predictor (2), which answers Unimplemented"},
  };
  return files;
}

// Encrypted files that answer another error than Encrypted, the one they answer, and why.
struct OtherAnswer {
  numbrell::ErrorCode code;
  std::string reason;
};
const std::map<std::string, OtherAnswer>& encrypted_answering_otherwise() {
  static const std::map<std::string, OtherAnswer> files{
      {"qpdf__qtest__qpdf__issue-147.pdf",
       {numbrell::Corrupt, "no \"startxref\": the file cannot be opened, so its /Encrypt is never read"}},
  };
  return files;
}

numbrell::ErrorCode expected_error(const CorpusFile& file) {
  const auto other = encrypted_answering_otherwise().find(file.name);
  return other == encrypted_answering_otherwise().end() ? numbrell::Encrypted : other->second.code;
}

using test_support::corpus_dir;
using test_support::read_file;

std::vector<CorpusFile> load_manifest() {
  std::ifstream in(corpus_dir() / "manifest.tsv");
  std::vector<CorpusFile> files;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CorpusFile file;
    std::string bytes, check, encrypted, pages;
    std::getline(fields, file.name, '\t');
    std::getline(fields, bytes, '\t');
    std::getline(fields, check, '\t');
    std::getline(fields, encrypted, '\t');
    std::getline(fields, pages, '\t');
    file.qpdf_check = std::stoi(check);
    file.encrypted = encrypted == "1";
    if (pages != "-") file.pages = static_cast<std::uint32_t>(std::stoul(pages));
    files.push_back(file);
  }
  return files;
}

platform::CompletedProcess run_tool(const std::string& program, std::vector<std::string> arguments) {
  platform::Command command{fs::path("/usr/bin") / program, std::move(arguments),
                            platform::Environment::of_current_process()};
  auto completed = platform::run_capturing_output(command);
  return completed.ok() ? completed.value() : platform::CompletedProcess{};
}

// A scratch folder with a copy of one corpus file: the corpus itself is never written.
class Scratch {
 public:
  Scratch() : dir_(fs::temp_directory_path() / ("pagemill-corpus-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

  fs::path copy_in(const CorpusFile& file) {
    // Our extension test looks at the letters, so the odd ".Pdf" names keep theirs.
    const fs::path target = dir_ / "docs" / file.name;
    fs::create_directories(target.parent_path());
    fs::copy_file(corpus_dir() / "files" / file.name, target, fs::copy_options::overwrite_existing);
    // The corpus is read-only; a copy to stamp is a document its user may change.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
    return target;
  }

 private:
  fs::path dir_;
};

// Keeps a live server: a request that hangs or kills it counts as a failure and the
// next request goes to a new one.
class Server {
 public:
  explicit Server(const fs::path& dir) : dir_(dir) { restart(); }

  std::optional<numbrell::ResponseWrapper> call(const numbrell::RequestWrapper& request) {
    auto reply = session_->call(request);
    if (!reply) restart();
    return reply;
  }

 private:
  void restart() { session_ = std::make_unique<PagemillSession>(dir_); }

  fs::path dir_;
  std::unique_ptr<PagemillSession> session_;
};

struct Tally {
  std::string road;
  int tried = 0;
  int agreed = 0;
  int failed = 0;
  int listed = 0;  // known not to be handled, with the reason in known_unhandled()
  ~Tally() {
    std::printf("%s: %d tried, %d agreed, %d failed, %d listed as not handled\n", road.c_str(), tried, agreed,
                failed, listed);
  }
};

// A stamp of 10 points at 18 points from the edge, unless given smaller.
struct StampSize {
  float font = 10;
  float distance = 18;
};

numbrell::RequestWrapper stamp_request(const fs::path& file, std::uint32_t pages, StampSize size = {},
                                       bool dodge = false) {
  numbrell::RequestWrapper request;
  request.set_uri("/nbl/stamp");
  auto* stamp = request.mutable_stamp();
  *stamp->mutable_file_path() = *protocol::os_string_box_from_path(file);
  stamp->set_font("Helvetica");
  for (std::uint32_t page = 1; page <= pages; ++page) {
    auto* spec = stamp->add_stamp_specs();
    spec->set_text("CORPUS" + std::to_string(100000 + page));
    spec->set_location(numbrell::BottomRight);
    spec->set_font_size_in_points(size.font);
    spec->set_distance_in_points(size.distance);
    spec->set_dodge(dodge);
  }
  stamp->set_tolk_bates_num_begin("CORPUS100001");
  stamp->set_tolk_bates_num_end("CORPUS" + std::to_string(100000 + pages));
  return request;
}

numbrell::RequestWrapper simple_request(const std::string& uri, const fs::path& file) {
  numbrell::RequestWrapper request;
  request.set_uri(uri);
  if (uri == "/nbl/undo") *request.mutable_undo()->mutable_file_path() = *protocol::os_string_box_from_path(file);
  if (uri == "/nbl/save") request.mutable_save();
  return request;
}

// Some corpus pages are an inch or less across, so a stamp at its distance from the edge
// lies partly or wholly outside them; pdftotext keeps only text inside the area it is
// given, so the area reaches far beyond any page.
std::string page_text(const fs::path& file, std::uint32_t page) {
  const std::string number = std::to_string(page);
  return run_tool("pdftotext", {"-q", "-f", number, "-l", number, "-x", "-100000", "-y", "-100000", "-W", "200000",
                                "-H", "200000", file.string(), "-"})
      .output;
}

std::string describe(const std::optional<numbrell::ResponseWrapper>& reply) {
  return reply ? reply->ShortDebugString() : std::string("no answer (server hung or died)");
}

// Every test of the corpus skips, in the same one line, when there is no corpus.
class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto absence = test_support::corpus_absence()) GTEST_SKIP() << *absence;
  }
};

TEST_F(Corpus, PageCountsAgreeWithQpdf) {
  Scratch scratch;
  Server server(scratch.dir());
  Tally tally{"countpages"};
  for (const CorpusFile& file : load_manifest()) {
    ++tally.tried;
    const fs::path copy = scratch.copy_in(file);
    const std::string before = read_file(copy);
    const auto reply = server.call(count_pages_request(copy));
    const bool answered = reply.has_value() && (reply->has_count_pages() || reply->has_error());
    const bool comparable = file.pages && file.qpdf_check == 0 && !file.encrypted;
    const bool agrees = answered && (!comparable || (reply->has_count_pages() && reply->count_pages().page_count() == *file.pages));
    const bool untouched = read_file(copy) == before;
    if (agrees && untouched && !(comparable && known_unhandled().count(file.name) == 0 && !reply->has_count_pages())) {
      ++tally.agreed;
    } else if (known_unhandled().count(file.name) != 0) {
      ++tally.listed;
    } else {
      ++tally.failed;
      ADD_FAILURE() << file.name << ": " << describe(reply) << (untouched ? "" : " (file changed)");
    }
  }
}

TEST_F(Corpus, CleanFilesStampSaveAndUndoToTheSameBytes) {
  Scratch scratch;
  Server server(scratch.dir());
  Tally tally{"stamp-save-undo"};
  for (const CorpusFile& file : load_manifest()) {
    if (file.encrypted || file.qpdf_check != 0) continue;
    ++tally.tried;
    if (known_unhandled().count(file.name) != 0) {
      ++tally.listed;
      continue;
    }
    const fs::path copy = scratch.copy_in(file);
    const std::string before = read_file(copy);
    const auto fail = [&](const std::string& what) {
      ++tally.failed;
      ADD_FAILURE() << file.name << ": " << what;
    };

    const auto count = server.call(count_pages_request(copy));
    if (!count || !count->has_count_pages() || (file.pages && count->count_pages().page_count() != *file.pages)) {
      fail("count: " + describe(count));
      continue;
    }
    const std::uint32_t pages = count->count_pages().page_count();
    if (pages == 0) {
      // Nothing to stamp: the request is refused and the document stays as it was.
      const auto refused = server.call(stamp_request(copy, 0));
      if (refused && refused->has_error() && refused->error().error_code() == numbrell::BadRequest &&
          read_file(copy) == before) {
        ++tally.agreed;
      } else {
        fail("stamp of a document without pages: " + describe(refused));
      }
      continue;
    }
    const auto refused_for = [&](const std::optional<numbrell::ResponseWrapper>& reply, std::string_view reason) {
      return reply && reply->has_error() && reply->error().error_code() == numbrell::BadRequest &&
             reply->error().notes().at("explanation").find(reason) != std::string::npos;
    };
    StampSize size;
    bool dodge = false;
    auto stamped = server.call(stamp_request(copy, pages, size, dodge));
    // A stamp refused for one of these, the file untouched, goes on changed:
    // - some corpus pages are an inch or less across: a stamp that would not lie whole on
    //   one is made small enough for a page a point across;
    // - a stamp that an annotation would cover dodges, which moves the annotations with
    //   the page's content, clear of the stamp.
    const std::pair<std::string_view, std::function<void()>> retries[] = {
        {"does not lie whole inside the page", [&] { size = {.font = 0.05F, .distance = 0.05F}; }},
        {"would lie under", [&] { dodge = true; }},
    };
    bool untouched = true;
    for (const auto& [reason, change] : retries) {
      if (!refused_for(stamped, reason)) continue;
      untouched = read_file(copy) == before;
      if (!untouched) break;
      change();
      stamped = server.call(stamp_request(copy, pages, size, dodge));
    }
    if (!untouched) {
      fail("refused stamp changed the file");
      continue;
    }
    if (!stamped || !stamped->has_stamp() || stamped->stamp().page_stamped_count() != pages) {
      fail("stamp: " + describe(stamped));
      continue;
    }
    const auto saved = server.call(simple_request("/nbl/save", copy));
    if (!saved || !saved->has_save()) {
      fail("save: " + describe(saved));
      continue;
    }
    if (!run_tool("qpdf", {"--check", copy.string()}).success()) {
      fail("qpdf --check fails after save");
      continue;
    }
    if (page_text(copy, 1).find("CORPUS100001") == std::string::npos ||
        page_text(copy, pages).find("CORPUS" + std::to_string(100000 + pages)) == std::string::npos) {
      fail("pdftotext does not find the stamp on the first and last page");
      continue;
    }
    const auto undone = server.call(simple_request("/nbl/undo", copy));
    if (!undone || !undone->has_undo()) {
      fail("undo: " + describe(undone));
      continue;
    }
    if (read_file(copy) != before) {
      fail("undo did not give back the original bytes");
      continue;
    }
    ++tally.agreed;
  }
}

TEST_F(Corpus, EncryptedAndDamagedFilesAnswerAnErrorAndStayUntouched) {
  Scratch scratch;
  Server server(scratch.dir());
  Tally tally{"untouched"};
  for (const CorpusFile& file : load_manifest()) {
    if (!file.encrypted && file.qpdf_check == 0) continue;
    ++tally.tried;
    const fs::path copy = scratch.copy_in(file);
    const std::string before = read_file(copy);
    const auto stamped = server.call(stamp_request(copy, 1));
    const bool answered = stamped.has_value() && (stamped->has_stamp() || stamped->has_error());
    const bool encrypted_answer = !file.encrypted || (answered && stamped->has_error() &&
                                                      stamped->error().error_code() == expected_error(file));
    // A stamp that succeeds is only pending; nothing may reach the file without a save.
    server.call(count_pages_request(copy));
    if (answered && encrypted_answer && read_file(copy) == before) {
      ++tally.agreed;
    } else if (known_unhandled().count(file.name) != 0) {
      ++tally.listed;
    } else {
      ++tally.failed;
      ADD_FAILURE() << file.name << ": " << describe(stamped);
    }
  }
}

// The PDF library on its own: every file opens or fails with an error, reading each of
// its objects works or fails with one, and where qpdf finds the file clean the page
// count agrees with its own.
TEST_F(Corpus, EveryFileOpensInThePdfLibraryAndCleanOnesCountTheirPages) {
  int compared = 0;
  for (const CorpusFile& file : load_manifest()) {
    SCOPED_TRACE(file.name);
    const std::string bytes = read_file(corpus_dir() / "files" / file.name);
    auto opened = pdfkiln::cos::Document::from_bytes({bytes.begin(), bytes.end()}, file.name);
    if (!opened.ok()) {
      // Only damaged files may fail, and the clean ones known not to be handled.
      if (file.qpdf_check == 0) {
        EXPECT_EQ(known_unhandled().count(file.name), 1u) << opened.error().text();
      }
      continue;
    }
    pdfkiln::cos::Document document = std::move(opened).value();
    EXPECT_EQ(document.is_encrypted(), file.encrypted);
    for (std::uint64_t number = 1; number < std::min<std::uint64_t>(document.next_object_number(), 100000); ++number)
      (void)document.get_object({number, 0});
    // Encrypted object streams cannot be read: nothing here decrypts.
    if (file.qpdf_check != 0 || !file.pages || file.encrypted) continue;
    const auto count = pdfkiln::cos::get_u64_at_path(document, pdfkiln::cos::Dictionary(document.trailer()),
                                                     {"Root", "Pages", "Count"});
    ASSERT_TRUE(count.ok()) << count.error().text();
    EXPECT_EQ(count.value(), *file.pages);
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace pagemill::testing
