#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pagemill/tests/protocol_error.h"
#include "pagemill/tests/undo_pdf_fixture.h"

// Crafted files whose page trees and pages readers take otherwise than they are
// written: each is either stamped so that every page a reader shows carries exactly
// its own number, whole on the page, and undo gives the file back byte for byte, or it
// is refused and left as it was.
namespace pagemill::server::testing {
namespace {

// A page writing "Own <n>" in /F1 near its top.
std::string own_text(int page) { return fmt::format("BT /F1 24 Tf 72 700 Td (Own {}) Tj ET", page); }

// The pieces of a crafted document: the catalog is object 1, the root /Pages node
// object 2 and the font object 3; `root_extra` goes into the root node.
struct Tree {
  PdfBuilder pdf;
  int catalog = pdf.reserve();
  int root = pdf.reserve();
  int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

  std::string page_body(int number, int parent, const std::string& entries) {
    const int content = pdf.add_stream("", own_text(number));
    return fmt::format("<< /Type /Page /Parent {} 0 R /Contents {} 0 R {} >>", parent, content, entries);
  }
  // A letter page holding its own font; further `entries` come after (and win over)
  // those.
  std::string page_body(int number, int parent = 2) {
    return page_body(number, parent,
                     fmt::format("/MediaBox [0 0 612 792] /Resources << /Font << /F1 {} 0 R >> >>", font));
  }
  int add_page(int number, int parent = 2) { return pdf.add(page_body(number, parent)); }

  std::string finish(const std::string& kids, const std::string& root_extra) {
    pdf.set(root, fmt::format("<< /Type /Pages /Kids [{}] {} >>", kids, root_extra));
    pdf.set(catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R >>", root));
    return pdf.build(catalog);
  }
};

std::string ref(int number) { return fmt::format("{} 0 R ", number); }

// Three letter pages; `middle` is put between the first and the second, when given.
std::string three_pages_around(const std::function<std::string(Tree&)>& middle, const std::string& count) {
  Tree tree;
  std::string kids = ref(tree.add_page(1));
  if (middle) kids += middle(tree);
  kids += ref(tree.add_page(2)) + ref(tree.add_page(3));
  return tree.finish(kids, "/Count " + count);
}

// One page with the entries `page` of its own, under a root holding `inherited`.
std::string one_page(const std::function<std::string(Tree&)>& page, const std::function<std::string(Tree&)>& inherited) {
  Tree tree;
  const int number = tree.pdf.add(page(tree));
  return tree.finish(ref(number), "/Count 1 " + inherited(tree));
}

std::string parent_font(Tree& tree) {
  return fmt::format("/MediaBox [0 0 612 792] /Resources << /Font << /F1 {} 0 R >> >>", tree.font);
}

// A page whose box starts at `x`, with its text at the box's left edge.
std::string far_page(const std::string& x1, const std::string& x2) {
  return one_page(
      [&](Tree& tree) {
        const int content =
            tree.pdf.add_stream("", fmt::format("q 1 0 0 1 {} 0 cm {} Q", x1, own_text(1)));
        return fmt::format("<< /Type /Page /Parent 2 0 R /Contents {} 0 R /MediaBox [{} 0 {} 792] "
                           "/Resources << /Font << /F1 {} 0 R >> >> >>",
                           content, x1, x2, tree.font);
      },
      [](Tree&) { return std::string(); });
}

// What stamping a row's file must answer.
struct Refusal {
  numbrell::ErrorCode code;
  const char* text;  // found in the error's notes
};

struct Row {
  const char* name;
  std::function<std::string()> build;
  int pages;  // the pages readers show, each stamped
  std::optional<Refusal> refusal = std::nullopt;
  const char* own_words = "Own";  // the page's own text, still shown after the stamp
};

const Row kRows[] = {
    // A stamp writes its font into the page's /Font dictionary; a /Font that names an
    // object of another kind is replaced in the page, the object left to its other users.
    {"Font naming the integer that is the tree's Count",
     [] {
       Tree tree;
       const int count = tree.pdf.add("1");
       const int page = tree.pdf.add(tree.page_body(
           1, 2, fmt::format("/MediaBox [0 0 612 792] /Resources << /Font {} 0 R >>", count)));
       return tree.finish(ref(page), fmt::format("/Count {} 0 R", count));
     },
     1, std::nullopt, nullptr},
    {"Font naming an array",
     [] {
       Tree tree;
       const int array = tree.pdf.add("[1 2 3]");
       const int page = tree.pdf.add(
           tree.page_body(1, 2, fmt::format("/MediaBox [0 0 612 792] /Resources << /Font {} 0 R >>", array)));
       return tree.finish(ref(page), "/Count 1");
     },
     1, std::nullopt, nullptr},
    // Some readers take a /Font stream's entries for fonts, others none; the page gets
    // them as a dictionary of its own, which all readers take.
    {"Font given as a stream",
     [] {
       Tree tree;
       const int fonts = tree.pdf.add_stream(fmt::format("/F1 {} 0 R", tree.font), "no fonts");
       const int page = tree.pdf.add(
           tree.page_body(1, 2, fmt::format("/MediaBox [0 0 612 792] /Resources << /Font {} 0 R >>", fonts)));
       return tree.finish(ref(page), "/Count 1");
     },
     1},
    // A null inheritable attribute counts as none: the parent's is taken.
    {"Resources null under a parent holding the font",
     [] { return one_page([](Tree& tree) { return tree.page_body(1, 2, "/Resources null"); }, parent_font); }, 1},
    {"Resources naming a missing object under a parent holding the font",
     [] { return one_page([](Tree& tree) { return tree.page_body(1, 2, "/Resources 99 0 R"); }, parent_font); }, 1},
    {"MediaBox null under a parent with a MediaBox",
     [] {
       return one_page(
           [](Tree& tree) {
             return tree.page_body(1, 2, fmt::format("/MediaBox null /Resources << /Font << /F1 {} 0 R >> >>", tree.font));
           },
           [](Tree&) { return std::string("/MediaBox [0 0 612 792]"); });
     },
     1},
    {"Rotate null under a parent turned by 90",
     [] {
       return one_page([](Tree& tree) { return tree.page_body(1, 2, "/Rotate null"); },
                       [](Tree& tree) { return parent_font(tree) + " /Rotate 90"; });
     },
     1},
    // Nodes that readers show otherwise than the walk would take them.
    {"empty Pages node among the pages",
     [] {
       return three_pages_around(
           [](Tree& tree) { return ref(tree.pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [] /Count 0 >>")); }, "3");
     },
     3},
    {"Pages node without Kids among the pages",
     [] {
       return three_pages_around(
           [](Tree& tree) { return ref(tree.pdf.add("<< /Type /Pages /Parent 2 0 R /Count 0 >>")); }, "3");
     },
     3, Refusal{numbrell::Corrupt, "is a /Pages node without kids"}},
    {"catalog listed among the pages", [] { return three_pages_around([](Tree&) { return ref(1); }, "4"); }, 3,
     Refusal{numbrell::Corrupt, "is the catalog"}},
    {"node typed Catalog among the pages",
     [] {
       return three_pages_around(
           [](Tree& tree) { return ref(tree.pdf.add("<< /Type /Catalog /Parent 2 0 R /MediaBox [0 0 612 792] >>")); },
           "4");
     },
     3, Refusal{numbrell::Corrupt, "is a /Catalog, not a page"}},
    {"root counting fewer pages than it holds", [] { return three_pages_around(nullptr, "2"); }, 3,
     Refusal{numbrell::Corrupt, "holds 3 pages but counts 2"}},
    {"root counting 9,999,999,999 pages", [] { return three_pages_around(nullptr, "9999999999"); }, 3,
     Refusal{numbrell::Corrupt, "holds 3 pages but counts 9999999999"}},
    {"inner node counting fewer pages than it holds",
     [] {
       Tree tree;
       const int inner = tree.pdf.reserve();
       const std::string kids = ref(tree.add_page(1, inner)) + ref(tree.add_page(2, inner));
       tree.pdf.set(inner, fmt::format("<< /Type /Pages /Parent 2 0 R /Kids [{}] /Count 1 >>", kids));
       return tree.finish(ref(inner) + ref(tree.add_page(3)), "/Count 3");
     },
     3, Refusal{numbrell::Corrupt, "holds 2 pages but counts 1"}},
    // Written with all the digits it needs, the stamp lies on the page.
    {"MediaBox from 1e10", [] { return far_page("10000000000", "10000000612"); }, 1},
    {"MediaBox from -1e10", [] { return far_page("-10000000612", "-10000000000"); }, 1},
    {"MediaBox from 1e30, wide as the doubles there are apart",
     [] { return far_page("1000000000000000000000000000000", "1000000000000000100000000000000"); }, 1,
     Refusal{numbrell::Unimplemented, "readers cannot tell the letters of a stamp apart (page 1)"}},
    {"MediaBox from 1e15, where doubles lie an eighth of a point apart",
     [] { return far_page("1000000000000000", "1000000000000612"); }, 1,
     Refusal{numbrell::Unimplemented, "readers cannot tell the letters of a stamp apart (page 1)"}},
    // A page given directly in its parent's Kids: the stamped page becomes an object of its
    // own, and the parent refers to it.
    {"page given directly in Kids",
     [] {
       Tree tree;
       const std::string first = ref(tree.add_page(1));
       const std::string second = tree.page_body(2);
       return tree.finish(first + second + " " + ref(tree.add_page(3)), "/Count 3");
     },
     3},
};

std::string number_of(int page) { return fmt::format("HX{:06}", page); }

// Every page poppler shows carries exactly its own number, whole on the page, next to
// its own words.
void expect_numbered(const std::filesystem::path& document, const Row& row) {
  const auto pages = words_by_page(document);
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(row.pages));
  for (int page = 1; page <= row.pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const PageWords& shown = pages[static_cast<std::size_t>(page - 1)];
    std::vector<std::string> numbers;
    bool own = false;
    for (const Word& word : shown.words) {
      if (word.text.starts_with("HX")) {
        numbers.push_back(word.text);
        EXPECT_GE(word.x_min, 0);
        EXPECT_GE(word.y_min, 0);
        EXPECT_LE(word.x_max, shown.width);
        EXPECT_LE(word.y_max, shown.height);
        EXPECT_NEAR(word.y_max - word.y_min, 12, 4);
      }
      own = own || (row.own_words != nullptr && word.text == row.own_words);
    }
    EXPECT_EQ(numbers, std::vector<std::string>{number_of(page)});
    EXPECT_EQ(own, row.own_words != nullptr);
  }
}

TEST(StampShownPages, EveryPageReadersShowGetsItsNumberOrTheFileIsRefusedUntouched) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const CraftedFile file(row.build());
    const auto& [folder, original, document, bytes] = file;
    const RequestSpec spec = stamps_for_pages(row.pages, number_of);

    if (row.refusal) {
      const auto refused = stamp(document, spec);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(protocol_error(refused).error_code(), row.refusal->code) << protocol_error(refused).DebugString();
      EXPECT_NE(protocol_error(refused).DebugString().find(row.refusal->text), std::string::npos)
          << protocol_error(refused).DebugString();
      EXPECT_EQ(read_file(document), bytes);
      continue;
    }
    stamp_and_save(document, spec);
    const CommandResult check = qpdf_check(document);
    EXPECT_EQ(check.exit_code, 0) << check.output;
    expect_numbered(document, row);
    // Drawn by poppler, each page differs from the original where its number is.
    const auto before = render_pages(original, folder.path());
    const auto after = render_pages(document, folder.path());
    ASSERT_EQ(after.size(), static_cast<std::size_t>(row.pages));
    for (std::size_t page = 0; page < after.size() && page < before.size(); ++page)
      EXPECT_GT(differing_share(after[page], before[page]) * static_cast<double>(after[page].pixels.size()), 30)
          << "page " << page + 1;

    ASSERT_TRUE(undo(document).ok());
    EXPECT_EQ(read_file(document), bytes);
  }
}

}  // namespace
}  // namespace pagemill::server::testing
