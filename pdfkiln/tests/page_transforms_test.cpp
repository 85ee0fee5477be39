/*
 * Tests the helpers that move annotation rectangles and pattern matrices by a page transformation.
 * A small in-memory document supplies the objects that are held by reference. Each test applies
 * kHalf and checks three things: values changed in place, objects rewritten inside the document,
 * and that an object reached twice is moved only once.
 */
#include "pdfkiln/src/pdf/page_transforms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/page_fixture.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

using cos::Array;
using cos::Dictionary;
using cos::Document;
using cos::IndirectId;
using cos::Object;

// Object 3 is a pattern with a matrix, 4 a pattern without one, 5 an annotation, 6 a
// rectangle held by reference.
Document document() {
  // The bodies become objects 1 to 6 in order, so the catalog is 1 and the empty page tree 2,
  // matching the references below.
  const std::string file = test::classic_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /PatternType 1 /Matrix [1 0 0 1 5 5] >>",
      "<< /PatternType 2 >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 100 50] >>",
      "[0 0 10 10]",
  });
  return Document::from_bytes(cos::Bytes(file.begin(), file.end()), "transforms.pdf").value();
}

// Maps (x, y) to (0.5x + 10, 0.5y + 20): the rectangle [0 0 100 50] becomes [10 20 60 45].
const Matrix kHalf{0.5, 0, 0, 0.5, 10, 20};

TEST(AnnotationRect, TransformsTheRectAndRecordsItsHeight) {
  Document doc = document();
  const cos::PathOptions options = cos::PathOptions::none();
  // OH receives the height before the transform (50 here) and an existing OH is kept; no Rect
  // gives OH 0, while a Rect of three numbers or an annotation that is no dictionary is left
  // untouched.
  const struct {
    const char* name;
    Object annotation;
    Object expected;
  } cases[] = {
      {"rect", Dictionary{{"Rect", Array{0, 0, 100, 50}}}, Dictionary{{"OH", 50}, {"Rect", Array{10, 20, 60, 45}}}},
      {"no rect", Dictionary{{"F", 4}}, Dictionary{{"F", 4}, {"OH", 0}}},
      {"has OH", Dictionary{{"OH", 7}, {"Rect", Array{0, 0, 100, 50}}}, Dictionary{{"OH", 7}, {"Rect", Array{10, 20, 60, 45}}}},
      {"bad rect", Dictionary{{"Rect", Array{0, 0, 1}}}, Dictionary{{"Rect", Array{0, 0, 1}}}},
      {"not a dictionary", Array{1, 2}, Array{1, 2}},
  };
  for (const auto& c : cases) {
    Object annotation = c.annotation;
    transform_annotation_rect(doc, annotation, kHalf, options);
    EXPECT_EQ(annotation, c.expected) << c.name;
  }
}

TEST(AnnotationRect, RectHeldByReferenceIsWrittenBack) {
  Document doc = document();
  Object annotation = Dictionary{{"Rect", IndirectId{6, 0}}};
  transform_annotation_rect(doc, annotation, kHalf, cos::PathOptions::none());
  // The reference stays in the annotation and OH gets the height 10 of [0 0 10 10], while object 6
  // itself is replaced by the moved array [10 20 15 25].
  EXPECT_EQ(annotation, Object(Dictionary{{"OH", 10}, {"Rect", IndirectId{6, 0}}}));
  EXPECT_EQ(doc.get_object(IndirectId{6, 0}).value(), Object(Array{10, 20, 15, 25}));
}

TEST(AnnotationArray, ReferencedAnnotationsAreWrittenBackOnce) {
  Document doc = document();
  // One annotation by reference (object 5) and one given directly; the direct one changes in
  // place: [0 0 2 2] becomes [10 20 11 21] with OH 2.
  Object annots = Array{IndirectId{5, 0}, Dictionary{{"Rect", Array{0, 0, 2, 2}}}};
  ASSERT_TRUE(mutate_array_elements(doc, annots, kHalf).ok());
  EXPECT_EQ(*doc.get_object(IndirectId{5, 0}).value().as_dictionary()->get("Rect"), Object(Array{10, 20, 60, 45}));
  EXPECT_EQ((*annots.as_array())[1], Object(Dictionary{{"OH", 2}, {"Rect", Array{10, 20, 11, 21}}}));
  // A second page sharing the annotation moves it no further.
  Object again = Array{IndirectId{5, 0}};
  // Calling again with the same reference must leave object 5's Rect where the first call put it.
  ASSERT_TRUE(mutate_array_elements(doc, again, kHalf).ok());
  EXPECT_EQ(*doc.get_object(IndirectId{5, 0}).value().as_dictionary()->get("Rect"), Object(Array{10, 20, 60, 45}));

  // A value that is no array is accepted and left as it is.
  Object not_an_array = Object(5);
  EXPECT_TRUE(mutate_array_elements(doc, not_an_array, kHalf).ok());
  EXPECT_EQ(not_an_array, Object(5));
}

TEST(PatternMatrices, PatternMatrixAppliesFirst) {
  Document doc = document();
  Object patterns = Dictionary{{"P1", IndirectId{3, 0}}, {"P2", IndirectId{4, 0}}};
  // Pattern 3's existing matrix is combined with kHalf, while pattern 4, which has none, receives
  // kHalf itself; the dictionary keeps its references either way.
  ASSERT_TRUE(mutate_pattern_matrices(doc, patterns, kHalf).ok());
  EXPECT_EQ(*doc.get_object(IndirectId{3, 0}).value().as_dictionary()->get("Matrix"),
            Object::from_matrix(Matrix::concat(kHalf, Matrix::translate(5, 5))));
  EXPECT_EQ(*doc.get_object(IndirectId{4, 0}).value().as_dictionary()->get("Matrix"), Object::from_matrix(kHalf));
  EXPECT_EQ(patterns, Object(Dictionary{{"P1", IndirectId{3, 0}}, {"P2", IndirectId{4, 0}}}));
}

TEST(PatternMatrices, SharedPatternMovesOnce) {
  Document doc = document();
  // The second attempt to move pattern 3 is reported on the debug level, which the capture lets
  // the test check.
  support::LogCapture log;
  for (int page = 0; page < 2; ++page) {
    Object patterns = Dictionary{{"P1", IndirectId{3, 0}}};
    ASSERT_TRUE(mutate_pattern_matrices(doc, patterns, kHalf).ok());
  }
  EXPECT_EQ(*doc.get_object(IndirectId{3, 0}).value().as_dictionary()->get("Matrix"),
            Object::from_matrix(Matrix::concat(kHalf, Matrix::translate(5, 5))));
  const auto debug = log.texts(support::LogLevel::Debug);
  EXPECT_TRUE(std::any_of(debug.begin(), debug.end(),
                          [](const std::string& line) { return line.starts_with("Ignoring second attempt to update 3 0 R"); }));
}

TEST(PatternMatrices, BadMatrixEndsTheLoop) {
  Document doc = document();
  // P1's Matrix is a name, so the call fails there, and P2 after it is left without a Matrix.
  Object patterns = Dictionary{{"P1", Dictionary{{"Matrix", Object("bad")}}}, {"P2", IndirectId{4, 0}}};
  const auto result = mutate_pattern_matrices(doc, patterns, kHalf);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "Type mismatch. Expected Matrix, found /name.");
  EXPECT_FALSE(doc.get_object(IndirectId{4, 0}).value().as_dictionary()->contains("Matrix"));

  // A bare reference rather than a dictionary of patterns is accepted and changes nothing.
  Object reference = IndirectId{3, 0};
  EXPECT_TRUE(mutate_pattern_matrices(doc, reference, kHalf).ok());
  // The document has no changes at all, so the failed call above did not leave a partial edit
  // behind either.
  EXPECT_FALSE(doc.has_changes());
}

}  // namespace
}  // namespace pdfkiln::pdf
