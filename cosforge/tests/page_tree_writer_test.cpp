/*
 * Writes files with PageTreeWriter for several page counts and fanouts, then checks each file with
 * the qpdf command-line tool. It then reads the written objects back with regexes and walks the
 * page tree from the catalog's /Pages. The walk checks every /Count and /Parent, that the pages
 * come back in order, the depth of the pages and the widest node.
 */
#include "cosforge/src/page_tree_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cosforge/tests/command.h"
#include "cosforge/tests/doc_fixture.h"
#include "test_support/scratch.h"

namespace Cos {
namespace {

using testing::ClosingDoc;
using testing::RunCommand;

// The same header is passed to the tree writer, to each WriteNow and to Save.
constexpr std::string_view kPdfHeader = "%PDF-1.4\n";

// The objects of a file as this library writes them, by number: their text between
// "obj" and "endobj".
std::map<int, std::string> ObjectTexts(const std::string& pdf) {
  std::map<int, std::string> objects;
  // The non-greedy [\s\S]*? stops at the first endobj, so each object's text is captured alone.
  // Only generation 0 in the form "N 0 obj\n...\nendobj" is matched.
  const std::regex object(R"((\d+) 0 obj\n([\s\S]*?)\nendobj)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), object); it != std::sregex_iterator(); ++it)
    objects[std::stoi((*it)[1])] = (*it)[2];
  return objects;
}

// Gives the object number in "/key N 0 R", or 0 when the key is absent; 0 serves as "no parent".
int Reference(const std::string& text, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex("/" + key + R"( (\d+) 0 R)"))) return 0;
  return std::stoi(match[1]);
}

struct Walk {
  std::vector<int> page_marks;  // each page's /Mark, in page order
  int depth = 0;
  int widest = 0;  // the most kids of any node
};

// Walks the tree below `node`, checking each node's /Count and its kids' /Parent.
int WalkNode(const std::map<int, std::string>& objects, int node, int depth, Walk& walk) {
  const std::string& text = objects.at(node);
  // A leaf is recognized by /Type /Page followed by a newline or the end of the dictionary, so
  // /Type /Pages does not match.
  if (text.find("/Type /Page\n") != std::string::npos || text.find("/Type /Page>>") != std::string::npos) {
    std::smatch mark;
    EXPECT_TRUE(std::regex_search(text, mark, std::regex(R"(/Mark (\d+))")));
    walk.page_marks.push_back(std::stoi(mark[1]));
    walk.depth = std::max(walk.depth, depth);
    return 1;
  }
  std::smatch kids;
  EXPECT_TRUE(std::regex_search(text, kids, std::regex(R"(/Kids \[([^\]]*)\])"))) << text;
  const std::string list = kids[1];
  const std::regex reference(R"((\d+) 0 R)");
  int count = 0, kid_count = 0;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), reference); it != std::sregex_iterator(); ++it) {
    const int kid = std::stoi((*it)[1]);
    // Each kid must point back to this node through /Parent.
    EXPECT_EQ(Reference(objects.at(kid), "Parent"), node) << "kid " << kid;
    count += WalkNode(objects, kid, depth + 1, walk);
    ++kid_count;
  }
  walk.widest = std::max(walk.widest, kid_count);
  std::smatch stated;
  EXPECT_TRUE(std::regex_search(text, stated, std::regex(R"(/Count (\d+))"))) << text;
  // The node's stated /Count must equal the number of pages found beneath it.
  EXPECT_EQ(std::stoi(stated[1]), count) << "node " << node;
  return count;
}

TEST(PageTreeWriter, EveryPageOnceInOrderUnderNodesOfAtMostTheFanout) {
  // Depth counts page levels below the root. With fanout 3, up to 3 pages sit in the root (depth
  // 1), 4 to 9 need two levels, and 10 to 27 need three. 1024 pages fit one node of fanout 1024,
  // while 1025 need a second level.
  const struct {
    int pages;
    std::uint32_t fanout;
    int depth;  // of the pages below the root
  } cases[] = {
      {0, 3, 0},  {1, 3, 1},   {3, 3, 1},   {4, 3, 2},   {9, 3, 2},
      {10, 3, 3}, {28, 3, 4},  {100, 3, 5}, {1024, 1024, 1}, {1025, 1024, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, fanout " + std::to_string(c.fanout));
    test_support::ScratchFolder folder;
    const std::string path = (folder / "tree.pdf").string();
    {
      // The inner scope ends the document before qpdf and the reads below open the file.
      const ClosingDoc doc(CreateDocFile(path, false));
      doc->GetRoot()->Set("Type", doc->NewName("Catalog"));
      PageTreeWriter tree(*doc, kPdfHeader, c.fanout);
      for (int i = 0; i < c.pages; ++i) {
        const RefCPtr<Obj> page = doc->MakeIndirect(doc->NewDict());
        page->Set("Type", doc->NewName("Page"));
        // Each page is added to the tree and then written at once with WriteNow. The tree nodes
        // themselves are written by Finish, before Save.
        tree.Add(page);
        const RefCPtr<Obj> box = doc->NewArray();
        for (const int number : {0, 0, 100, 100}) box->Append(doc->NewInteger(number));
        page->Set("MediaBox", box);
        page->Set("Mark", doc->NewInteger(i));
        doc->WriteNow(page, kPdfHeader);
      }
      tree.Finish();
      doc->Save(kPdfHeader);
    }
    const testing::CommandResult check = RunCommand("qpdf --check '" + path + "'");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(RunCommand("qpdf --show-npages '" + path + "'").output, std::to_string(c.pages) + "\n");

    const std::map<int, std::string> objects = ObjectTexts(test_support::read_file(path));
    // The catalog is object 1, and its /Pages names the tree's root.
    const int root = Reference(objects.at(1), "Pages");
    EXPECT_EQ(Reference(objects.at(root), "Parent"), 0) << "the root has no parent";
    Walk walk;
    EXPECT_EQ(WalkNode(objects, root, 0, walk), c.pages);
    std::vector<int> in_order(static_cast<std::size_t>(c.pages));
    for (int i = 0; i < c.pages; ++i) in_order[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(walk.page_marks, in_order);
    EXPECT_EQ(walk.depth, c.depth);
    EXPECT_LE(walk.widest, static_cast<int>(c.fanout));
  }
}

}  // namespace
}  // namespace Cos
