/*
 * Tests walk_page_tree and count_page_tree. The walk visits pages depth first, handing the
 * callback a stack of dictionaries from the root down to the page; count_page_tree checks the same
 * tree and returns its page count. The tests cover Rotate inheritance, writing callback edits
 * back, stopping on a callback error, and which nodes count as pages. Malformed trees must fail
 * with InvalidData, log exactly one error line and leave the document unchanged. A node reached a
 * second time is refused before it is visited again, which also stops trees whose shared nodes
 * stand for 2^40 pages.
 */
#include "pdfkiln/src/pdf/page_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pdfkiln/tests/log_levels.h"
#include "test_support/page_fixture.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

using cos::Document;
using cos::IndirectId;
using cos::Object;

// The bodies become objects 1, 2, 3 … in order, so the first body, the catalog, is 1 0 R.
Document open(const std::vector<std::string>& bodies) {
  const std::string file = test::classic_pdf(bodies);
  return Document::from_bytes(cos::Bytes(file.begin(), file.end()), "tree.pdf").value();
}

// Returns nullopt when the catalog has no /Pages, which the "missing root" case passes on so the
// walk sees None.
std::optional<Object> pages_of(Document& document) {
  const Object catalog = document.resolve(*document.trailer().get("Root")).value();
  const Object* pages = catalog.as_dictionary()->get("Pages");
  return pages ? std::optional<Object>(*pages) : std::nullopt;
}

std::string name_of(const cos::Dictionary& node) {
  const Object* name = node.get("Name");
  // "?" marks a node without /Name.
  return name ? std::string(name->as_name()->view()) : "?";
}

// root → [node A → [page 1, page 2], page 3]
const std::vector<std::string> kNestedTree = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Name /root /Kids [3 0 R 6 0 R] /Count 3 /Rotate 90 >>",
    "<< /Type /Pages /Name /A /Kids [4 0 R 5 0 R] /Count 2 >>",
    "<< /Type /Page /Name /page1 >>",
    "<< /Type /Page /Name /page2 /Rotate 180 >>",
    "<< /Type /Page /Name /page3 >>",
};

TEST(PageTree, VisitsPagesDepthFirstWithTheirAncestors) {
  Document document = open(kNestedTree);
  std::vector<std::string> visits;
  std::vector<double> rotations;
  PageStack stack;
  const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                     [&](Document& doc, PageStack& nodes) -> Result<void> {
                                       std::string path;
                                       for (const cos::Dictionary& node : nodes) path += name_of(node) + "/";
                                       visits.push_back(path);
                                       rotations.push_back(page_rotation(doc, nodes));
                                       return {};
                                     });
  ASSERT_TRUE(walked.ok()) << walked.error().text();
  EXPECT_EQ(visits, (std::vector<std::string>{"root/A/page1/", "root/A/page2/", "root/page3/"}));
  // page1 and page3 inherit Rotate 90 from the root, and page2's own 180 overrides it.
  EXPECT_EQ(rotations, (std::vector<double>{90, 180, 90}));
  // Every node pushed during the walk is popped again, and a callback that edits nothing leaves
  // the document unchanged.
  EXPECT_TRUE(stack.empty());
  EXPECT_FALSE(document.has_changes());
}

// Pages are told from nodes alike whether or not the failed lookup of their Kids is
// logged; where debug lines are written, each page has its line.
TEST(PageTree, PagesAreFoundAlikeAtEveryLogLevel) {
  // Each level sets PAGEMILL_LOG and then reinitialises logging, so the walk runs once with debug
  // lines written and once without.
  for (const char* level : {"info", "debug"}) {
    SCOPED_TRACE(level);
    setenv("PAGEMILL_LOG", level, 1);
    support::init_logging();
    Document document = open(kNestedTree);
    std::vector<std::string> visits;
    PageStack stack;
    support::LogCapture log;
    const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                       [&](Document&, PageStack& nodes) -> Result<void> {
                                         visits.push_back(name_of(nodes.back()));
                                         return {};
                                       });
    ASSERT_TRUE(walked.ok()) << walked.error().text();
    EXPECT_EQ(visits, (std::vector<std::string>{"page1", "page2", "page3"}));
    const auto debug = log.texts(support::LogLevel::Debug);
    // One "failed to find /Kids" line per page (three pages) at debug level, none at info.
    EXPECT_EQ(std::count_if(debug.begin(), debug.end(),
                            [](const std::string& line) { return line.starts_with("failed to find /Kids in "); }),
              std::string_view(level) == "debug" ? 3 : 0);
  }
  testing::log_every_level();
}

TEST(PageTree, WritesChangedPagesBack) {
  Document document = open(kNestedTree);
  PageStack stack;
  int page = 0;
  ASSERT_TRUE(walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                             [&](Document&, PageStack& nodes) -> Result<void> {
                               // The insert goes into the page dictionary at the top of the stack;
                               // the next check finds it in objects 4, 5 and 6 in visit order.
                               nodes.back().insert("Seen", ++page);
                               return {};
                             })
                  .ok());
  for (const auto& [id, number] : {std::pair{4, 1}, {5, 2}, {6, 3}})
    EXPECT_EQ(*document.get_object(IndirectId{std::uint64_t(id), 0}).value().as_dictionary()->get("Seen"),
              Object(number));
}

TEST(PageTree, FailingPageStopsTheWalk) {
  Document document = open(kNestedTree);
  PageStack stack;
  int visited = 0;
  const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                     [&](Document&, PageStack& nodes) -> Result<void> {
                                       nodes.back().insert("Seen", 1);
                                       // The second page returns an error after editing its
                                       // dictionary; the walk stops there.
                                       if (++visited == 2) return ErrorChain::message("page failed");
                                       return {};
                                     });
  ASSERT_FALSE(walked.ok());
  EXPECT_EQ(walked.error().text(), "page failed");
  EXPECT_EQ(visited, 2);
  EXPECT_TRUE(document.get_object(IndirectId{4, 0}).value().as_dictionary()->contains("Seen"));
  // The first page's edit was written back, but the failing page's edit was dropped.
  EXPECT_FALSE(document.get_object(IndirectId{5, 0}).value().as_dictionary()->contains("Seen"));
}

TEST(PageTree, KidsThatAreNoArrayMakeAPageOfANodeNotTypedPages) {
  // A node with no /Type whose Kids is not an array is taken as a page, giving one page.
  Document document = open({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids 5 >>"});
  PageStack stack;
  int pages = 0;
  ASSERT_TRUE(walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                             [&](Document&, PageStack&) -> Result<void> {
                               ++pages;
                               return {};
                             })
                  .ok());
  EXPECT_EQ(pages, 1);
}

TEST(PageTree, ANodeTypedPageIsAPageWhateverKidsItCarries) {
  // /Type /Page decides, whatever Kids holds; with Kids [4 0 R], page 4 is not reached through
  // page 3.
  for (const char* kids : {"[]", "[4 0 R]"}) {
    SCOPED_TRACE(kids);
    Document document = open({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                              std::string("<< /Type /Page /Name /first /Kids ") + kids + " >>",
                              "<< /Type /Page /Name /second >>"});
    std::vector<std::string> visits;
    PageStack stack;
    const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                       [&](Document&, PageStack& nodes) -> Result<void> {
                                         visits.push_back(name_of(nodes.back()));
                                         return {};
                                       });
    // With Kids naming the next page, that page is still reached once, as the page it is.
    ASSERT_TRUE(walked.ok()) << walked.error().text();
    EXPECT_EQ(visits, (std::vector<std::string>{"first", "second"}));
  }
}

struct BadTree {
  const char* name;
  std::vector<std::string> bodies;
  const char* logged;  // start of the error line
};

TEST(PageTree, MalformedTreesFailWithInvalidData) {
  // A chain of 300 nodes (objects 2 to 301), each naming the next, ends in a page at 302, which is
  // deeper than the limit checked below.
  std::vector<std::string> deep = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int node = 2; node < 2 + 300; ++node)
    deep.push_back("<< /Kids [" + std::to_string(node + 1) + " 0 R] >>");
  deep.push_back("<< /Type /Page >>");
  // Kids must be references, except that a direct kid may be a page; a /Pages node needs a Kids
  // array, and each node's /Count must equal the pages beneath it.
  const BadTree cases[] = {
      {"direct root", {"<< /Type /Catalog /Pages << /Kids [] >> >>"}, "Expected page tree node to be indirect object, not Dictionary"},
      {"missing root", {"<< /Type /Catalog >>"}, "Expected page tree node to be indirect object, not None"},
      {"direct kid", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [7] /Count 1 >>"}, "Expected page tree node to be indirect object"},
      {"direct kid holding kids", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [<< /Kids [] >>] /Count 0 >>"},
       "Page tree node given directly in /Kids holds kids itself"},
      // Some readers show a blank page for it, others none.
      {"Pages node without kids",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", "<< /Type /Page >>",
        "<< /Type /Pages /Count 0 >>"},
       "Page tree node 4 0 R is a /Pages node without kids"},
      {"Pages node whose Kids is no array",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 5 /Count 0 >>"},
       "Page tree node 2 0 R is a /Pages node without kids"},
      {"catalog among the pages", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [1 0 R] /Count 1 >>"},
       "Page tree node 1 0 R is the catalog"},
      {"node of another type among the pages",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Font >>"},
       "Page tree node 3 0 R is a /Font, not a page"},
      {"root counting too few",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", "<< /Type /Page >>",
        "<< /Type /Page >>"},
       "Page tree node 2 0 R holds 2 pages but counts 1"},
      {"inner node counting too many",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 2 >>", "<< /Type /Page >>"},
       "Page tree node 3 0 R holds 1 page but counts 2"},
      {"root without a count",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Page >>"},
       "Page tree node 2 0 R holds 1 page but counts none"},
      {"not a dictionary", {"<< /Type /Catalog /Pages 2 0 R >>", "[1 2]"}, "Expected page tree node to be a dictionary, not [1\n2]"},
      {"self as kid", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [2 0 R] >>"}, "Page tree node 2 0 R is its own ancestor"},
      {"cycle", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [3 0 R] >>", "<< /Kids [4 0 R] >>", "<< /Kids [2 0 R] >>"},
       "Page tree node 2 0 R is its own ancestor"},
      {"deep", deep, "Page tree is deeper than 256 levels"},
  };
  for (const BadTree& bad : cases) {
    Document document = open(bad.bodies);
    support::LogCapture log;
    PageStack stack;
    const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                       [](Document&, PageStack&) -> Result<void> { return {}; });
    ASSERT_FALSE(walked.ok()) << bad.name;
    // find<IoError> looks through the error chain for an IoError, which must be present and of
    // kind InvalidData.
    ASSERT_NE(walked.error().find<IoError>(), nullptr) << bad.name;
    EXPECT_EQ(walked.error().find<IoError>()->kind, IoKind::InvalidData) << bad.name;
    const auto errors = log.texts(support::LogLevel::Error);
    // Each malformed tree logs exactly one error line.
    ASSERT_EQ(errors.size(), 1u) << bad.name;
    EXPECT_TRUE(errors[0].starts_with(bad.logged)) << bad.name << ": " << errors[0];
    // A failed walk leaves no change in the document.
    EXPECT_FALSE(document.has_changes()) << bad.name;
  }
}

// Forty levels of nodes whose Kids name the next level twice: 2^40 visits of one page.
std::vector<std::string> doubling_tree(int levels) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  // Nodes 2 to levels + 1 each list the next node twice, so the page is object levels + 2, which
  // is 42 for 40 levels.
  for (int node = 2; node < 2 + levels; ++node) {
    const std::string kid = std::to_string(node + 1) + " 0 R";
    bodies.push_back("<< /Type /Pages /Kids [" + kid + " " + kid + "] >>");
  }
  bodies.push_back("<< /Type /Page >>");
  return bodies;
}

TEST(PageTree, NodesReachedTwiceAreNoTree) {
  // Each tree reaches the same node twice: directly, through two parents, through one Kids array
  // shared by two nodes, or through the doubling chain.
  const BadTree cases[] = {
      {"page listed three times",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [3 0 R 3 0 R 3 0 R] /Count 3 >>", "<< /Type /Page >>"},
       "Page tree node 3 0 R is reached a second time: the page tree is not a tree"},
      {"node shared by two parents",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Kids [5 0 R] /Count 1 >>",
        "<< /Kids [5 0 R] /Count 1 >>", "<< /Kids [6 0 R] /Count 1 >>", "<< /Type /Page >>"},
       "Page tree node 5 0 R is reached a second time: the page tree is not a tree"},
      {"Kids array shared by two nodes",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [3 0 R 4 0 R] /Count 2 >>", "<< /Kids 5 0 R /Count 1 >>",
        "<< /Kids 5 0 R /Count 1 >>", "[<< /Type /Page >>]"},
       "Page tree node 4 0 R lists the kids of 5 0 R, reached a second time: the page tree is not a tree"},
      {"shared subtrees standing for 2^40 pages", doubling_tree(40),
       "Page tree node 42 0 R is reached a second time: the page tree is not a tree"},
  };
  for (const BadTree& bad : cases) {
    Document document = open(bad.bodies);
    support::LogCapture log;
    PageStack stack;
    int visits = 0;
    const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                       [&](Document&, PageStack& nodes) -> Result<void> {
                                         nodes.back().insert("Visit", ++visits);
                                         return {};
                                       });
    ASSERT_FALSE(walked.ok()) << bad.name;
    EXPECT_EQ(walked.error().find<IoError>()->kind, IoKind::InvalidData) << bad.name;
    EXPECT_NE(walked.error().text().find("the page tree is not a tree"), std::string::npos) << bad.name;
    // Only the first page is visited; the repeat is found before any second visit.
    EXPECT_EQ(visits, 1) << bad.name;
    EXPECT_EQ(log.texts(support::LogLevel::Error), std::vector<std::string>{bad.logged}) << bad.name;

    // A fresh copy is checked by count_page_tree, which must fail with the same text and also
    // change nothing.
    Document unchanged = open(bad.bodies);
    const auto checked = count_page_tree(unchanged);
    ASSERT_FALSE(checked.ok()) << bad.name;
    EXPECT_EQ(checked.error().text(), walked.error().text()) << bad.name;
    EXPECT_FALSE(unchanged.has_changes()) << bad.name;
  }
}

// Object `number` of the file becomes generation 1; its offset keeps its width.
Document open_with_generation_one(const std::vector<std::string>& bodies, int number) {
  std::string file = test::classic_pdf(bodies);
  const std::string header = std::to_string(number) + " 0 obj";
  const std::size_t offset = file.find(header);
  file.replace(offset, header.size(), std::to_string(number) + " 1 obj");
  // The fixture's xref row for that offset: ten-digit offset, generation 00000, type n.
  char row[21];
  std::snprintf(row, sizeof row, "%010zu 00000 n", offset);
  // The first 11 characters (offset and space) are kept and only the generation is set to 00001.
  file.replace(file.find(row), std::string_view(row).size(), std::string(row, 11) + "00001 n");
  return Document::from_bytes(cos::Bytes(file.begin(), file.end()), "tree.pdf").value();
}

TEST(PageTree, ANodeOfALaterGenerationReachedTwiceIsNoTree) {
  // Object 3 has generation 1 and is named as 3 1 R by both nodes 4 and 5, so the repeat is
  // recognised by number and generation together.
  Document document = open_with_generation_one(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Kids [4 0 R 5 0 R] /Count 2 >>", "<< /Type /Page >>",
       "<< /Kids [3 1 R] /Count 1 >>", "<< /Kids [3 1 R] /Count 1 >>"},
      3);
  support::LogCapture log;
  PageStack stack;
  int visits = 0;
  const auto walked = walk_page_tree(document, pages_of(document), stack, cos::PathOptions::none(),
                                     [&](Document&, PageStack&) -> Result<void> {
                                       ++visits;
                                       return {};
                                     });
  ASSERT_FALSE(walked.ok());
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(log.texts(support::LogLevel::Error),
            std::vector<std::string>{"Page tree node 3 1 R is reached a second time: the page tree is not a tree"});
}

// A page given directly in Kids is stored as an object of its own once changed, and its
// parent's Kids, given directly or by reference, refers to it; unchanged, all stays.
TEST(PageTree, APageGivenDirectlyBecomesAnObjectOfItsOwnWhenChanged) {
  const std::string direct_kids = "<< /Type /Pages /Kids [3 0 R << /Type /Page /Name /direct >>] /Count 2 >>";
  const std::string kids_by_reference = "<< /Type /Pages /Kids 4 0 R /Count 2 >>";
  for (const bool by_reference : {false, true}) {
    SCOPED_TRACE(by_reference);
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       by_reference ? kids_by_reference : direct_kids, "<< /Type /Page /Name /first >>"};
    if (by_reference) bodies.push_back("[3 0 R << /Type /Page /Name /direct >>]");
    Document unchanged = open(bodies);
    EXPECT_TRUE(count_page_tree(unchanged).ok());
    EXPECT_FALSE(unchanged.has_changes());

    Document document = open(bodies);
    // The number the document will assign next; the direct page is expected to be stored under it.
    const std::uint64_t number = document.next_object_number();
    std::vector<std::string> visits;
    PageStack stack;
    ASSERT_TRUE(walk_page_tree(document, pages_of(document), stack, cos::PathOptions::defaults(),
                               [&](Document&, PageStack& nodes) -> Result<void> {
                                 visits.push_back(name_of(nodes.back()));
                                 nodes.back().insert("Seen", 1);
                                 return {};
                               })
                    .ok());
    EXPECT_EQ(visits, (std::vector<std::string>{"first", "direct"}));
    const Object kids = by_reference ? document.get_object(IndirectId{4, 0}).value()
                                     : *document.get_object(IndirectId{2, 0}).value().as_dictionary()->get("Kids");
    // Whether Kids sits in the node or in object 4, its direct page is replaced by a reference to
    // the new object.
    EXPECT_EQ(kids, Object(cos::Array{IndirectId{3, 0}, IndirectId{number, 0}}));
    EXPECT_EQ(document.get_object(IndirectId{number, 0}).value(),
              Object(cos::Dictionary{{"Type", "Page"}, {"Name", "direct"}, {"Seen", 1}}));
  }
}

// Node 3 has an empty Kids array and no Count and holds no pages, so the root's Count 1 matches
// the one page in object 4.
TEST(PageTree, ANodeWithoutPagesNeedsNoCount) {
  Document document = open({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>",
                            "<< /Type /Pages /Kids [] >>", "<< /Type /Page >>"});
  EXPECT_TRUE(count_page_tree(document).ok());
}

TEST(PageTree, CountingAcceptsATreeAndChangesNothing) {
  Document document = open(kNestedTree);
  const auto count = count_page_tree(document);
  ASSERT_TRUE(count.ok());
  // kNestedTree holds three pages.
  EXPECT_EQ(count.value(), 3u);
  EXPECT_FALSE(document.has_changes());
}

}  // namespace
}  // namespace pdfkiln::pdf
