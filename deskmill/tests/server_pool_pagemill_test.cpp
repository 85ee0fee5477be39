// The pool against the real server program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "deskmill/src/core/app/exceptions.h"
#include "deskmill/src/core/pool/server_pool.h"
#include "deskmill/tests/server_pool_fixture.h"
#include "test_support/pdf_fixture.h"

namespace deskmill {
namespace {

using namespace deskmill::testing;

// The file name holds a blank, so the server is handed a path with a space in it.
fs::path WriteThreePagePdf(const fs::path& folder) {
  const fs::path path = folder / "three pages.pdf";
  std::ofstream(path, std::ios::binary) << pagemill::testing::pdf_with_pages(3, "3");
  return path;
}

// Passing true lets the send move to a new server under the same lease if the write fails. The
// receive then blocks on that same lease, so it must come after the send.
std::uint32_t CountPages(ServerPool& pool, LeaseId lease, const fs::path& document) {
  pool.send(CountRequest(document.string()), lease, true);
  numbrell::ResponseWrapper response;
  pool.receive(response, lease);
  return response.count_pages().page_count();
}

// The font tables a server's trace log shows it received: font name to file path.
std::vector<std::map<std::string, std::string>> FontTablesIn(const std::string& log) {
  std::vector<std::map<std::string, std::string>> tables;
  // Group 1 is the font name, made of letters and hyphens. Group 2 is the path, spelled as a
  // comma-separated list of decimal character codes.
  const std::regex entry(R"re("([A-Za-z-]+)": OsString \{ chars: \[([0-9, ]*)\] \})re");
  for (const std::string& line : Lines(log)) {
    // Only a line that logs the initialize_fonts request carries a table. Each such line adds one
    // map, so the vector's size counts how often a server was sent fonts.
    if (line.find("uri: \"/nbl/initialize_fonts\"") == std::string::npos) continue;
    std::map<std::string, std::string>& table = tables.emplace_back();
    for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it) {
      std::string path;
      std::istringstream units((*it)[2].str());
      // Each number is one character code. std::stoi skips the blank after a comma, so " 97"
      // yields 97. An empty list "[]" gives no tokens and an empty path.
      for (std::string unit; std::getline(units, unit, ',');) path += static_cast<char>(std::stoi(unit));
      // A name that appears twice in one line keeps only its last path.
      table[(*it)[1].str()] = path;
    }
  }
  return tables;
}

TEST(ServerPoolWithPagemill, FiveServersEachGetOneFontTableAndCountARealDocument) {
  const PoolWorld world(std::nullopt);
  // Each server logs at trace level into a file named by its process id: the wrapper
  // hands its own id over to pagemill by exec.
  const fs::path logs = world.root() / "logs";
  fs::create_directories(logs);
  const fs::path wrapper = world.root() / "pagemill-wrapper";
  // In the script, $$ is the shell's process id. exec keeps that id for pagemill, so each log file
  // is named by the pid that the children check reads later.
  std::ofstream(wrapper) << "#!/bin/sh\nexec '" PAGEMILL_PROGRAM "' \"$@\" > '" << logs.string()
                         << "'/$$.log 2>&1\n";
  // owner_all includes execute, which the pool needs in order to run the script.
  fs::permissions(wrapper, fs::perms::owner_all);
  const ScopedEnv program("PAGEMILL_EXE", wrapper.string());
  // At trace level the server logs each request, including the font table it receives.
  const ScopedEnv level("PAGEMILL_LOG", "trace");

  ServerPool pool;
  const std::vector<LeaseId> leases = LeaseAll(pool, 5);
  // Lease ids start at 1 and follow acquire order.
  EXPECT_EQ(leases, (std::vector<LeaseId>{1, 2, 3, 4, 5}));
  const fs::path document = WriteThreePagePdf(world.root());
  for (const LeaseId lease : leases) {
    EXPECT_EQ(CountPages(pool, lease, document), 3u);
    pool.release(lease);
  }
  {
    // A document of one page as another writer leaves it: in object streams, behind a
    // cross-reference stream.
    const fs::path other_writer = world.root() / "one page.pdf";
    std::ofstream(other_writer, std::ios::binary) << pagemill::testing::rewritten_by_qpdf(
        pagemill::testing::pdf_with_pages(1, "1"), "--object-streams=generate");
    const LeaseId lease = pool.acquire();
    // Lease ids keep counting after releases; ids 1 to 5 are not handed out again.
    EXPECT_EQ(lease, 6u);
    EXPECT_EQ(CountPages(pool, lease, other_writer), 1u);
  }

  const std::vector<ChildProcessInfo> children = ChildrenOfThisProcess();
  // The sixth lease reuses a released server, so there are still only five processes.
  ASSERT_EQ(children.size(), 5u);
  for (const ChildProcessInfo& child : children) {
    // The exe link names pagemill itself, proving the shell replaced itself by exec.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(child.pid) + "/exe"),
              fs::canonical(PAGEMILL_PROGRAM));
    const auto tables = FontTablesIn(ReadText(logs / (std::to_string(child.pid) + ".log")));
    // One table per process, even for the server that served a second lease.
    ASSERT_EQ(tables.size(), 1u) << child.pid;
    EXPECT_EQ(tables[0].size(), 12u);
    for (const auto& [name, path] : tables[0]) EXPECT_TRUE(fs::is_regular_file(path)) << name << " " << path;
    EXPECT_TRUE(tables[0].contains("Helvetica-BoldOblique"));
  }
}

TEST(ServerPoolWithPagemill, AMissingDocumentIsTheServersNotFoundError) {
  const PoolWorld world(PAGEMILL_PROGRAM);
  // AcquireWaiting blocks until the server is connected, so the lease is usable at once.
  ServerPool pool(1);
  const LeaseId lease = AcquireWaiting(pool, nullptr);
  pool.send(CountRequest((world.root() / "missing.pdf").string()), lease, true);
  numbrell::ResponseWrapper response;
  try {
    pool.receive(response, lease);
    // Reached only if receive returned normally, which the test counts as a failure.
    ADD_FAILURE();
  } catch (const UnreadableDocumentException& e) {
    // The server's not-found answer arrives as UnreadableDocumentException carrying the server's
    // own text.
    EXPECT_STREQ(e.what(), "The file was not found.");
  }
}

}  // namespace
}  // namespace deskmill
