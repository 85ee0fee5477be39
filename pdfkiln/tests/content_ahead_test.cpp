/*
 * Tests that reading page content streams ahead with ContentReadAhead changes no result: one
 * generated file is walked without and with the read-ahead, each on its own Document and
 * ContentEffects, and every page's open state must match. A second test checks the order of the
 * stream ids page_content_streams lists, with each id once.
 */
#include "pdfkiln/src/pdf/content_ahead.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pdfkiln/src/pdf/page_tree.h"
#include "test_support/page_fixture.h"
#include "test_support/text_pages.h"

namespace pdfkiln::pdf {
namespace {

// Compresses text with zlib and returns the bytes as a string to put in a stream body.
std::string flate(const std::string& text) {
  const auto compressed =
      cos::zlib_compress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())).value();
  return std::string(compressed.begin(), compressed.end());
}

cos::Document open_file(const std::string& file) {
  return cos::Document::from_bytes(cos::Bytes(file.begin(), file.end()), "open.pdf").value();
}

// What each page leaves open, in the order of the walk.
std::vector<OpenContentState> open_states(cos::Document& document, ContentEffects& known) {
  std::vector<OpenContentState> states;
  // known is shared by every page of the walk, so streams listed by several pages meet the same
  // ContentEffects.
  const auto walked = visit_catalog_pages(document, [&](cos::Document& doc, PageStack& stack) -> Result<void> {
    states.push_back(TRY(page_open_state(doc, stack, known)));
    return {};
  });
  EXPECT_TRUE(walked.ok()) << walked.error().text();
  return states;
}

// Pages of text among every kind of stream the read-ahead passes to the walk or gives up
// on: each page is found to leave open what the walk alone finds.
TEST(ContentReadAhead, FindsWhatEveryPageLeavesOpenAsTheWalkAloneFindsIt) {
  // A fixed seed gives the same words and pages on every run.
  std::mt19937 random(7);
  const std::vector<std::string> words = test::text_vocabulary(random);
  // Object 1 is the catalog; object 2's body stays empty until the list of pages is known.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::vector<std::string> contents;
  // Objects number from 1, so a body pushed as the k-th entry is object k: the first body added is
  // "3 0 R".
  const auto add = [&](std::string body) {
    bodies.push_back(std::move(body));
    return fmt::format("{} 0 R", bodies.size());
  };
  for (int page = 0; page < 40; ++page) {
    const std::string data = flate(test::text_page_content(random, words));
    // Even pages use Flate alone and odd pages ASCII85 over Flate, so both filter chains are read.
    contents.push_back(page % 2 == 0 ? add(test::stream_body(data, "/Filter /FlateDecode"))
                                     : add(test::stream_body(test::ascii85(std::span(
                                                             reinterpret_cast<const std::uint8_t*>(data.data()),
                                                             data.size())),
                                                         "/Filter [/ASCII85Decode /FlateDecode]")));
  }
  const std::string damaged = flate("q q BT (never closed");
  const std::string ends_in_string = add(test::stream_body(flate("q BT (open"), "/Filter /FlateDecode"));
  // This body becomes object bodies.size() + 1, and the length added next becomes bodies.size() +
  // 2, the object its Length refers to.
  const std::string by_reference = add(fmt::format("<< /Length {} 0 R /Filter /FlateDecode >>\nstream\n{}\nendstream",
                                                   bodies.size() + 2, flate("BT q")));
  // The length object: the compressed size of "BT q".
  add(std::to_string(flate("BT q").size()));
  const std::string others[] = {
      ends_in_string,
      // Cut short: decoded only in part, by the walk.
      add(test::stream_body(damaged.substr(0, damaged.size() - 6), "/Filter /FlateDecode")),
      add(test::stream_body("q q q")),
      // Beyond what the read-ahead decodes whole.
      add(test::stream_body(flate("q BT" + std::string(ContentReadAhead::kMostDecoded + 10, ' ') + "ET"),
                        "/Filter /FlateDecode")),
      by_reference,
      fmt::format("[{} {}]", ends_in_string, contents[3]),
  };
  // The six other contents go in at index 20 and the first page's stream is listed again at the
  // end: 40 + 6 + 1 = 47 pages.
  contents.insert(contents.begin() + 20, std::begin(others), std::end(others));
  contents.push_back(contents[0]);
  std::string kids;
  for (const std::string& content : contents) {
    kids += add(fmt::format("<< /Type /Page /Parent 2 0 R /Contents {} >>", content)) + " ";
  }
  bodies[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, contents.size());
  const std::string file = test::classic_pdf(bodies);

  cos::Document alone = open_file(file);
  ContentEffects walk_alone;
  const std::vector<OpenContentState> expected = open_states(alone, walk_alone);
  cos::Document ahead = open_file(file);
  ContentEffects read_ahead;
  // A separate Document keeps anything read ahead away from the walk that gave the expected
  // states.
  read_ahead.ahead = std::make_unique<ContentReadAhead>(page_content_streams(ahead), 2);
  EXPECT_EQ(open_states(ahead, read_ahead), expected);
  // One state per page shows the walk reached all 47 pages.
  EXPECT_EQ(expected.size(), contents.size());
}

TEST(ContentReadAhead, ListsTheStreamsOfThePagesInTheOrderOfTheWalkEachOnce) {
  cos::Document document = open_file(test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
      test::stream_body("q"),
      test::stream_body("Q"),
      test::stream_body("BT ET"),
  }));
  // Page 4 lists 6 and 7, but 7 came already from page 3, so the list is 7, 6, 8.
  EXPECT_EQ(page_content_streams(document),
            (std::vector<cos::IndirectId>{{7, 0}, {6, 0}, {8, 0}}));
}

}  // namespace
}  // namespace pdfkiln::pdf
