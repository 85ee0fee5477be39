/*
 * Tests RecentFiles, a newest-first list of at most four paths in which each path holds a command
 * id from a fixed pool that a dropped entry gives back. Label builds the menu text from the
 * position and the path. The last test checks the registry value names the list is stored under.
 */
#include "deskmill/src/core/storage/recent_files.h"

#include <gtest/gtest.h>

#include <string>

#include "deskmill/src/core/storage/registry_settings.h"

namespace deskmill {
namespace {

std::vector<std::wstring> Paths(const RecentFiles& recent) {
  std::vector<std::wstring> paths;
  for (const auto& entry : recent.entries()) paths.push_back(entry.path);
  return paths;
}

TEST(RecentFiles, NewestFirstWithIdsTakenFromTheEndOfTheFreeList) {
  RecentFiles recent;
  EXPECT_TRUE(recent.Add(L"/a.nbl4"));
  EXPECT_TRUE(recent.Add(L"/b.nbl4"));
  EXPECT_EQ(Paths(recent), (std::vector<std::wstring>{L"/b.nbl4", L"/a.nbl4"}));
  // The first path added took id 32786 and the second 32785: ids come off the end of the free
  // list.
  EXPECT_EQ(recent.entries()[1].command_id, 32786);
  EXPECT_EQ(recent.entries()[0].command_id, 32785);
  EXPECT_EQ(recent.PathOf(32786), L"/a.nbl4");
  // An id that no entry holds gives nullopt.
  EXPECT_EQ(recent.PathOf(32783), std::nullopt);
  // Labels are "&" plus the one-based position plus the path.
  EXPECT_EQ(recent.Label(0), L"&1 /b.nbl4");
  EXPECT_EQ(recent.Label(1), L"&2 /a.nbl4");
}

TEST(RecentFiles, AListedPathChangesNothingEvenTheOldest) {
  RecentFiles recent;
  for (const wchar_t* path : {L"/1", L"/2", L"/3", L"/4"}) recent.Add(path);
  // Add returns false for a listed path and leaves the order alone; even the oldest is not moved
  // to the front.
  EXPECT_FALSE(recent.Add(L"/1"));
  EXPECT_FALSE(recent.Add(L"/3"));
  EXPECT_EQ(Paths(recent), (std::vector<std::wstring>{L"/4", L"/3", L"/2", L"/1"}));
  // Paths are compared exactly: a Linux file name's letter case counts.
  EXPECT_TRUE(recent.Add(L"/A"));
}

TEST(RecentFiles, AFifthPathDropsTheOldestAndReusesItsId) {
  RecentFiles recent;
  for (const wchar_t* path : {L"/1", L"/2", L"/3", L"/4"}) recent.Add(path);
  // The id of the oldest entry, which the fifth Add frees.
  const int oldest_id = recent.entries().back().command_id;
  EXPECT_TRUE(recent.Add(L"/5"));
  EXPECT_EQ(Paths(recent), (std::vector<std::wstring>{L"/5", L"/4", L"/3", L"/2"}));
  // The freed id goes straight to the new front entry.
  EXPECT_EQ(recent.entries().front().command_id, oldest_id);
  EXPECT_EQ(recent.PathOf(oldest_id), L"/5");
}

TEST(RecentFiles, LongPathsShowTheirLast47Characters) {
  const std::wstring fifty(50, L'x');
  const std::wstring fifty_one = L"/" + std::wstring(43, L'y') + L"/z.nbl4";
  ASSERT_EQ(fifty_one.size(), 51u);
  RecentFiles recent;
  recent.Add(fifty);
  recent.Add(fifty_one);
  EXPECT_EQ(recent.Label(1), L"&2 " + fifty);
  // 50 characters are shown whole; the 51-character path becomes "..." plus its last 47, which is
  // substr(4).
  EXPECT_EQ(recent.Label(0), L"&1 ..." + fifty_one.substr(4));
  // Length counts characters, not bytes.
  recent.Add(std::wstring(50, L'\u00E9'));
  // 50 wide characters are within the limit, so nothing is cut.
  EXPECT_EQ(recent.Label(0), L"&1 " + std::wstring(50, L'\u00E9'));
}

TEST(RecentFiles, AnAmpersandInAPathIsShownNotTakenAsMnemonic) {
  RecentFiles recent;
  recent.Add(L"/cases/Smith & Jones.nbl4");
  // The "&" is doubled so the menu shows it instead of taking it as a mnemonic.
  EXPECT_EQ(recent.Label(0), L"&1 /cases/Smith && Jones.nbl4");
}

TEST(RecentFiles, ValueNames) {
  // The four entries are stored under recent0 to recent3.
  EXPECT_EQ(settings::kRecentFiles.front().name, "recent0");
  EXPECT_EQ(settings::kRecentFiles.back().name, "recent3");
}

}  // namespace
}  // namespace deskmill
