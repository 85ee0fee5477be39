/*
 * Tests the XRefTable's entry storage, kept in an unnamed temporary file that Write reads back,
 * and its grouping of entries into subsections, along with the ObjectCache's eviction rules. The
 * table tests set entries by object number, check what Get and Size return for unset and
 * out-of-range numbers, and record Write's calls through a writer that only stores them. The cache
 * tests use the document fixture: Write is what marks an object clean, and only clean objects that
 * no RefCPtr holds can be evicted, while dirty objects are pinned and stay whatever the cache's
 * capacity.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "cosforge/src/errors.h"
#include "cosforge/src/objcache.h"
#include "cosforge/src/text_writer.h"
#include "cosforge/src/xreftable.h"
#include "cosforge/tests/doc_fixture.h"
#include "test_support/scratch.h"
#include "test_support/scoped_env.h"

namespace Cos {
namespace {

TEST(XRefTable, GetBeyondTheTableThrows) {
  XRefTable table;
  table.Set(9, 0, 90, XRefEntry::IN_USE);
  EXPECT_EQ(table.Get(8).status, XRefEntry::UNKNOWN);
  // With 9 the highest number set, the table's size is 10: Get(8) reports UNKNOWN, while Get(10)
  // throws a message that names the size.
  EXPECT_EQ(testing::ThrownText<XRefTableException>([&] { table.Get(10); }), "Object number 10 out of range 10");
}

// Records what a table writes, subsection by subsection.
class RecordingWriter final : public XRefTableWriter {
 public:
  void BeginXRef() override { ++begun; }
  void BeginSubsection(std::uint32_t first, std::uint32_t count) override { subsections.emplace_back(first, count); }
  void WriteEntry(const XRefEntry& entry) override { entries.push_back(entry); }
  // The trailer is ignored; only entries and subsections are checked.
  void WriteTrailer(const RefCPtr<Obj>&) override {}

  // The number of BeginXRef calls; the tests expect one for each Write.
  int begun = 0;
  // The (first number, count) pair of each subsection, in the order written.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> subsections;
  std::vector<XRefEntry> entries;
};

// The entries lie in a file: set in any order, across the blocks it is read and written
// in, and overwritten, they read back as last set and write as runs of known numbers.
TEST(XRefTable, ManyEntriesInAnyOrderReadBackAndWriteAsRuns) {
  constexpr std::uint32_t kCount = 20000;
  XRefTable table;
  // The loop skips 4999, 9999, 14999 and 19999, leaving four gaps; since 19998 is the highest
  // number set, Size is 19999.
  for (std::uint32_t number = kCount; number-- > 0;)  // backwards: each entry a run of its own
    if (number % 5000 != 4999) table.Set(number, 0, number * 10, XRefEntry::IN_USE);
  // Overwrites number 7 with another generation and status, and 4096 with another offset, to show
  // that the last value set is the one read back.
  table.Set(7, 3, 77, XRefEntry::FREE);
  table.Set(4096, 0, 1, XRefEntry::IN_USE);
  EXPECT_EQ(table.Size(), kCount - 1);
  EXPECT_EQ(table.Get(7), (XRefEntry{3, 77, XRefEntry::FREE}));
  EXPECT_EQ(table.Get(4096).offset, 1u);
  EXPECT_EQ(table.Get(4999).status, XRefEntry::UNKNOWN);

  RecordingWriter writer;
  EXPECT_EQ(table.Write(writer), kCount - 1);
  EXPECT_EQ(writer.begun, 1);
  // Each gap ends a run, so each run starts at a multiple of 5000 and holds 4999 entries.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> runs = {{0, 4999}, {5000, 4999}, {10000, 4999}, {15000, 4999}};
  EXPECT_EQ(writer.subsections, runs);
  ASSERT_EQ(writer.entries.size(), 4u * 4999);
  // The first run starts at 0, so the entry at index 7 is object 7.
  EXPECT_EQ(writer.entries[7], (XRefEntry{3, 77, XRefEntry::FREE}));
  // The last entry is object 19998, whose offset is 19998 * 10.
  EXPECT_EQ(writer.entries.back(), (XRefEntry{0, 199980, XRefEntry::IN_USE}));
}

// The entries' file has no name, so that nothing is left behind, and a temporary folder
// where no file can be made fails with the folder's name.
TEST(XRefTable, TheEntriesFileLeavesNoNameAndAnUnusableFolderIsAnError) {
  const test_support::ScratchFolder folder;
  {
    // TMPDIR points at the empty scratch folder, so any named file the table left behind would
    // show up there.
    const test_support::ScopedEnv temp("TMPDIR", folder.path().string());
    XRefTable table;
    table.Set(1, 0, 10, XRefEntry::IN_USE);
    RecordingWriter writer;
    table.Write(writer);  // which takes the entries through the file
    EXPECT_EQ(writer.entries, std::vector<XRefEntry>{(XRefEntry{0, 10, XRefEntry::IN_USE})});
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  const std::string missing = (folder / "missing").string();
  // With TMPDIR pointing at a folder that does not exist, the error only appears at Write; the Set
  // call before it does not throw.
  const test_support::ScopedEnv temp("TMPDIR", missing);
  XRefTable table;
  table.Set(1, 0, 10, XRefEntry::IN_USE);
  RecordingWriter writer;
  EXPECT_EQ(testing::ThrownText<FileOpenFailedError>([&] { table.Write(writer); }),
            "Error while attempting to open file " + missing);
}

TEST(XRefTable, CopyKnown) {
  XRefTable mine;
  mine.Set(1, 0, 10, XRefEntry::IN_USE);
  mine.Set(3, 0, 30, XRefEntry::IN_USE);
  XRefTable theirs;
  theirs.Set(1, 0, 11, XRefEntry::IN_USE);
  theirs.Set(2, 0, 21, XRefEntry::FREE);
  theirs.Set(5, 0, 51, XRefEntry::IN_USE);

  // Entries that theirs knows replace mine (1 becomes 11), mine's own entries stay (3), and the
  // size grows to 6 to take in number 5.
  mine.CopyKnown(theirs);
  EXPECT_EQ(mine.Get(1).offset, 11u);
  EXPECT_EQ(mine.Get(3).offset, 30u);
  EXPECT_EQ(mine.Size(), 6u);
}

TEST(XRefTableDeathTest, UnknownIsNeverSet) {
  XRefTable table;
  // Setting an UNKNOWN status fails an assertion, which the death test matches against its exact
  // message.
  EXPECT_DEATH(table.Set(1, 0, 0, XRefEntry::UNKNOWN),
               "^Assertion failed in xreftable.cpp, line [0-9]+:\nstatus != XRefEntry::UNKNOWN\n$");
}

class ObjectCacheTest : public testing::DocTest {
 protected:
  // A new indirect object whose changes are all written.
  RefCPtr<Obj> CleanIndirect() {
    const RefCPtr<Obj> object = Dict();
    doc->MakeIndirect(object);
    std::ostringstream out;
    TextWriter writer(out, "\n", 79, 2);
    // Writing the object clears its changes, so it becomes a clean object that the cache may
    // evict.
    object->Write(writer);
    return object;
  }
};

TEST_F(ObjectCacheTest, EvictsTheLeastRecentlyUsedCleanObjectNobodyHolds) {
  std::ostringstream out;
  TextWriter writer(out, "\n", 79, 2);
  // Writing the catalog makes object 1 clean as well, so every cached object here is evictable
  // unless it is held.
  doc->GetRoot()->Deref()->Write(writer);
  const RefCPtr<Obj> held = CleanIndirect();  // 2
  for (int i = 3; i <= 199; ++i) CleanIndirect();
  const auto cached = [&] {
    std::set<std::uint32_t> numbers;
    for (const ObjectCache::Node& node : doc->GetObjectCache().Nodes()) numbers.insert(node.object->GetKey().number);
    return numbers;
  };
  // Objects 1 to 199 fill the cache to its limit of 199.
  EXPECT_EQ(cached().size(), 199u);
  EXPECT_TRUE(doc->GetObj(1, 0)->IsDict());  // the catalog becomes the most recently used
  // Adding object 200 evicts the least recently used clean object that nothing holds: object 2 is
  // held and object 1 was just used, so object 3 is the one dropped.
  CleanIndirect();                           // 200
  const std::set<std::uint32_t> after = cached();
  EXPECT_EQ(after.size(), 199u);
  EXPECT_TRUE(after.contains(1));
  EXPECT_TRUE(after.contains(2));
  EXPECT_FALSE(after.contains(3));
  EXPECT_TRUE(after.contains(200));
}

TEST_F(ObjectCacheTest, DirtyObjectsArePinnedNeverEvicted) {
  ObjectCache cache(2);
  std::vector<ObjKey> keys;
  for (int i = 0; i < 5; ++i) {
    const RefCPtr<Obj> dirty = Dict();
    doc->MakeIndirect(dirty);
    keys.push_back(dirty->GetKey());
    cache.Add(dirty);
  }
  // With a capacity of 2, none of the five dirty objects is evicted; the cache grows to five
  // nodes.
  ASSERT_EQ(cache.Nodes().size(), 5u);
  for (const ObjKey& key : keys) EXPECT_TRUE(cache.Lookup(key));
  // Pinned objects stand in front, the newest unpinned ones after them.
  std::vector<bool> pinned;
  for (const ObjectCache::Node& node : cache.Nodes()) pinned.push_back(node.pinned);
  // The two newest objects fill the capacity unpinned, and the three older ones are pinned so that
  // they stay.
  EXPECT_EQ(pinned, (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(ObjectCacheTest, DocumentCacheHoldsEveryUnsavedObject) {
  for (int i = 0; i < 300; ++i) doc->MakeIndirect(Dict());
  // The 300 new dictionaries plus the catalog make 301 nodes, above the 199 limit, because unsaved
  // objects are never evicted.
  EXPECT_EQ(doc->GetObjectCache().Nodes().size(), 301u);
  EXPECT_TRUE(doc->GetObj(2, 0)->IsDict());
}

TEST_F(ObjectCacheTest, ReferencesNeverEnterTheCache) {
  ObjectCache cache(3);
  const RefCPtr<Obj> reference = doc->GetRoot();
  // GetRoot returns a reference, and Add asserts that the object it is given dereferences to
  // itself.
  EXPECT_DEATH(cache.Add(reference), "^Assertion failed in objcache.cpp, line [0-9]+:\npobj->Deref\\(\\) == pobj\n$");
}

}  // namespace
}  // namespace Cos
