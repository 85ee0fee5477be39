/*
 * Tests append_page_content, which surrounds a page's /Contents with a prefix stream and a suffix
 * stream. The document is a small classic file whose objects 5 to 8 cover a stream reference, an
 * array, and a reference to a reference. Each test reads new_object_number() + 1 before any append
 * as the number the first new stream takes. It then checks the /Contents of the page at the back
 * of the PageStack and the objects the document returns. One ContentArrayClaims travels through
 * every call on a document, and where two pages name one array, only the first call edits that
 * array.
 */
#include "pdfkiln/src/pdf/page_content.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/page_fixture.h"

namespace pdfkiln::pdf {
namespace {

using cos::Array;
using cos::Document;
using cos::IndirectId;
using cos::Object;

// Objects 5 and 6 are content streams, 7 an array of them, 8 a reference to 7.
Document document_with_contents() {
  const std::string file = test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "null",
      test::stream_body("0 0 m"),
      test::stream_body("1 1 l S"),
      "[5 0 R 6 0 R]",
      "7 0 R",
  });
  return Document::from_bytes(cos::Bytes(file.begin(), file.end()), "contents.pdf").value();
}

cos::Bytes bytes(std::string_view text) { return cos::Bytes(text.begin(), text.end()); }

// Forty bytes, against a two-byte prefix. After finish_flate_streams the suffix stream is expected
// to carry /Filter /FlateDecode, while the prefix has only /Length 2.
const std::string kLongSuffix(40, 'x');

TEST(AppendPageContent, StreamReferenceBecomesAnArray) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  const std::uint64_t first_new = document.new_object_number() + 1;
  PageStack stack = {cos::Dictionary{{"Contents", IndirectId{5, 0}}}};
  // A /Contents naming one stream becomes a direct array: prefix, the old stream, then suffix.
  ASSERT_TRUE(append_page_content(document, bytes("q\n"), stack, bytes(kLongSuffix), claims).ok());

  const IndirectId prefix{first_new, 0};
  const IndirectId suffix{first_new + 1, 0};
  EXPECT_EQ(*stack.back().get("Contents"), Object(Array{prefix, IndirectId{5, 0}, suffix}));
  // Runs before the streams are read, so their final dictionaries are the ones checked.
  document.finish_flate_streams();
  const Object prefix_stream = document.get_object(prefix).value();
  EXPECT_EQ(prefix_stream.as_stream()->dictionary, (cos::Dictionary{{"Length", 2}}));
  const Object suffix_stream = document.get_object(suffix).value();
  EXPECT_EQ(*suffix_stream.as_stream()->dictionary.get("Filter"), Object("FlateDecode"));
}

TEST(AppendPageContent, ArrayByReferenceIsChangedInPlace) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  const std::uint64_t first_new = document.new_object_number() + 1;
  PageStack stack = {cos::Dictionary{{"Contents", IndirectId{7, 0}}}};
  ASSERT_TRUE(append_page_content(document, bytes("q\n"), stack, bytes("Q\n"), claims).ok());
  // The page keeps its reference, and array object 7 itself gains the prefix before 5 and 6 and
  // the suffix after them.
  EXPECT_EQ(*stack.back().get("Contents"), Object(IndirectId{7, 0}));
  EXPECT_EQ(document.get_object(IndirectId{7, 0}).value(),
            Object(Array{IndirectId{first_new, 0}, IndirectId{5, 0}, IndirectId{6, 0}, IndirectId{first_new + 1, 0}}));
}

TEST(AppendPageContent, ChainOfReferencesChangesTheFirstObject) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  PageStack stack = {cos::Dictionary{{"Contents", IndirectId{8, 0}}}};
  ASSERT_TRUE(append_page_content(document, {}, stack, bytes("Q\n"), claims).ok());
  // Object 8 only refers to 7, yet 8 is the one rewritten, into a three-entry array. The array in
  // object 7 keeps its two entries.
  EXPECT_EQ(document.get_object(IndirectId{8, 0}).value().as_array()->size(), 3u);
  EXPECT_EQ(document.get_object(IndirectId{7, 0}).value().as_array()->size(), 2u);
}

TEST(AppendPageContent, PageWithoutContents) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  const std::uint64_t first_new = document.new_object_number() + 1;
  PageStack stack = {cos::Dictionary{}};
  ASSERT_TRUE(append_page_content(document, {}, stack, bytes("Q\n"), claims).ok());
  // An empty prefix adds no stream: the suffix takes the first new number.
  EXPECT_EQ(*stack.back().get("Contents"), Object(Array{IndirectId{first_new, 0}}));

  // With both parts empty, the page still gets a /Contents, and it is an empty array.
  PageStack bare = {cos::Dictionary{}};
  ASSERT_TRUE(append_page_content(document, {}, bare, {}, claims).ok());
  EXPECT_EQ(*bare.back().get("Contents"), Object(Array{}));
}

TEST(AppendPageContent, ContentsOfAParentAreNotInherited) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  // The front dictionary is the parent and the back one is the page. The parent's stream is
  // ignored, so the page's array holds only the suffix.
  PageStack stack = {cos::Dictionary{{"Contents", IndirectId{5, 0}}}, cos::Dictionary{}};
  ASSERT_TRUE(append_page_content(document, {}, stack, bytes("Q\n"), claims).ok());
  EXPECT_EQ(stack.back().get("Contents")->as_array()->size(), 1u);
}

TEST(AppendPageContent, ASharedStreamIsStoredOnceForAllItsPages) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  const std::uint64_t first_new = document.new_object_number() + 1;
  // The first page stores the shared prefix, so folded_uses is 0. The second page reuses that
  // stream, so folded_uses becomes 1. The new numbers are then the prefix at first_new and the two
  // suffixes at first_new + 1 and first_new + 2.
  SharedContentStream shared(bytes("q\n"));
  PageStack first = {cos::Dictionary{{"Contents", IndirectId{5, 0}}}};
  ASSERT_TRUE(append_page_content(document, &shared, first, bytes("Q\n"), claims).ok());
  EXPECT_EQ(shared.folded_uses(), 0u);
  PageStack second = {cos::Dictionary{{"Contents", IndirectId{6, 0}}}};
  ASSERT_TRUE(append_page_content(document, &shared, second, bytes("Q\n"), claims).ok());
  EXPECT_EQ(shared.folded_uses(), 1u);

  const IndirectId stream{first_new, 0};
  EXPECT_EQ(*first.back().get("Contents"), Object(Array{stream, IndirectId{5, 0}, IndirectId{first_new + 1, 0}}));
  EXPECT_EQ(*second.back().get("Contents"), Object(Array{stream, IndirectId{6, 0}, IndirectId{first_new + 2, 0}}));
  EXPECT_EQ(document.get_object(stream).value().as_stream()->dictionary, (cos::Dictionary{{"Length", 2}}));
  EXPECT_EQ(document.new_object_number(), first_new + 3);
}

// The first page claims array 7 and appends its suffix there. Array 7 is already claimed when the
// second page asks, so that page gets a direct copy of 5 and 6 plus its own suffix, and 7 is left
// unchanged.
TEST(AppendPageContent, AnArraySharedByPagesIsChangedForTheFirstOnly) {
  Document document = document_with_contents();
  ContentArrayClaims claims;
  const std::uint64_t first_new = document.new_object_number() + 1;
  PageStack first = {cos::Dictionary{{"Contents", IndirectId{7, 0}}}};
  ASSERT_TRUE(append_page_content(document, {}, first, bytes("Q\n"), claims).ok());
  PageStack second = {cos::Dictionary{{"Contents", IndirectId{7, 0}}}};
  ASSERT_TRUE(append_page_content(document, {}, second, bytes("Q\n"), claims).ok());

  EXPECT_EQ(*first.back().get("Contents"), Object(IndirectId{7, 0}));
  EXPECT_EQ(document.get_object(IndirectId{7, 0}).value(),
            Object(Array{IndirectId{5, 0}, IndirectId{6, 0}, IndirectId{first_new, 0}}));
  EXPECT_EQ(*second.back().get("Contents"), Object(Array{IndirectId{5, 0}, IndirectId{6, 0}, IndirectId{first_new + 1, 0}}));
}

}  // namespace
}  // namespace pdfkiln::pdf
