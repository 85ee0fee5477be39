/*
 * Checks the transform that shrinks a page's content to clear a band for a stamp, and the record
 * that lets undo cancel that shrink. write_dodge_transform writes a prefix of the form "a b c d e
 * f cm" followed by a clip rectangle, and returns the matrix it used. The first tests read that
 * prefix back as numbers and text. The later tests pass the returned matrices to record_dodge,
 * which keeps their combined inverse under the page's PieceInfo, gives patterns and annotation
 * rectangles the same shrink, and sets LastModified. Each matrix comes from write_dodge_transform
 * on the same page stack that record_dodge then changes.
 */
#include "pagemill/src/stamp/dodge.h"

#include <gtest/gtest.h>

#include "pagemill/tests/undo_pdf_fixture.h"
#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_read.h"
#include "test_support/pdf_builder.h"

#include <sstream>
#include <string>
#include <vector>

namespace pagemill::stamp {
namespace {

namespace cos = pdfkiln::cos;
namespace pdf = pdfkiln::pdf;

// A 612 by 792 point page with a bare Pages dictionary in front of it, so the page is last in the
// stack; a rotate of 0 leaves /Rotate out, so the unrotated case runs without the key.
pdf::PageStack letter_page(double rotate) {
  cos::Dictionary page{{"Type", "Page"}, {"MediaBox", cos::Array{0, 0, 612, 792}}};
  if (rotate != 0) page.insert("Rotate", rotate);
  return {cos::Dictionary{{"Type", "Pages"}}, std::move(page)};
}

// What one written prefix holds: the returned matrix, the numbers in front of " cm", and all text
// after " cm\n".
struct Written {
  pdf::Matrix dodge;
  std::vector<double> matrix_operands;
  std::string clip;
};

Written dodge_letter(numbrell::Location location, double rotate, double band) {
  cos::NullResolver resolver;
  pdfkiln::VectorSink prefix;
  auto dodge = write_dodge_transform(resolver, letter_page(rotate), location, band, prefix);
  // EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning void;
  // on failure a default Matrix is returned so the case can still report its operands.
  EXPECT_TRUE(dodge.ok()) << (dodge.ok() ? "" : dodge.error().text());
  const std::string text(prefix.bytes().begin(), prefix.bytes().end());
  const auto cm = text.find(" cm\n");
  EXPECT_NE(cm, std::string::npos) << text;
  // Everything before " cm" is parsed as whitespace-separated doubles; the loop stops at the first
  // token that is not a number.
  std::istringstream numbers(text.substr(0, cm));
  std::vector<double> operands;
  for (double n; numbers >> n;) operands.push_back(n);
  // cm + 4 skips " cm\n", so the clip text starts at the rectangle.
  return {dodge.ok() ? dodge.value() : pdf::Matrix{}, operands, text.substr(cm + 4)};
}

void expect_near(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "operand " << i;
}

TEST(DodgeTransform, ShrinksTheContentAwayFromTheStampsBand) {
  struct Case {
    numbrell::Location location;
    double rotate;
    std::vector<double> matrix;
  };
  // A band of 48 on a 792-point height leaves 744 points, so the scale is 744/792 ≈ 0.93939; the
  // width then shrinks to 612 × 0.93939 ≈ 574.91, and half the leftover 37.09 gives the x offset
  // 18.54545.
  const double s = 744.0 / 792.0;
  // With Rotate 90 the band takes from the page's 612-point width instead: 564/612 ≈ 0.92157, and
  // the shrunk height is centred, f = (792 − 792r)/2 ≈ 31.06.
  const double r = 564.0 / 612.0;
  // A bottom band lifts the content by the band (f = 48) and a top band leaves f = 0; the location
  // given only as the number 7 must land like the bottom ones.
  const Case cases[] = {
      // The letter case: distance 36 plus one 12-point line.
      {numbrell::BottomCenter, 0, {s, 0, 0, s, 18.54545, 48}},
      {numbrell::TopRight, 0, {s, 0, 0, s, 18.54545, 0}},
      {numbrell::BottomLeft, 0, {s, 0, 0, s, 18.54545, 48}},
      {static_cast<numbrell::Location>(7), 0, {s, 0, 0, s, 18.54545, 48}},
      // Turned a quarter clockwise, the viewer's bottom edge is the page's right edge.
      {numbrell::BottomCenter, 90, {r, 0, 0, r, 0, (792 - 792 * r) / 2}},
      {numbrell::TopCenter, 90, {r, 0, 0, r, 48, (792 - 792 * r) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "location " << c.location << " rotate " << c.rotate);
    const Written written = dodge_letter(c.location, c.rotate, 48);
    expect_near(written.matrix_operands, c.matrix, 1e-4);
    // The rectangle comes after cm, so it is drawn in shrunk coordinates: the full page box
    // becomes the shrunk area, and nothing drawn outside the original box reaches the band.
    EXPECT_EQ(written.clip, "0 0 612 792 re W n\n");
  }
}

TEST(DodgeTransform, LetterPrefixReadsAsTheShortestFloatForms) {
  cos::NullResolver resolver;
  pdfkiln::VectorSink prefix;
  ASSERT_TRUE(write_dodge_transform(resolver, letter_page(0), numbrell::BottomCenter, 48, prefix).ok());
  const std::string text(prefix.bytes().begin(), prefix.bytes().end());
  // The prefix must open with the scale itself, with no leading space; only the first seven
  // characters are checked, so further digits after 0.93939 are allowed.
  EXPECT_EQ(text.substr(0, 7), "0.93939") << text;
  EXPECT_NE(text.find(" 0 0 0.93939"), std::string::npos) << text;
  // 18.545 must be the start of however many digits e is written with, and f = 48 must come out as
  // a bare integer directly before " cm".
  EXPECT_NE(text.find(" 18.545"), std::string::npos) << text;
  EXPECT_NE(text.find(" 48 cm\n0 0 612 792 re W n\n"), std::string::npos) << text;
}

TEST(DodgeTransform, StampedLetterPageCarriesTheShrinkInFrontOfItsContent) {
  const test_support::ScratchFolder folder;
  const auto document = folder / "a.pdf";
  test_support::write_file(document, server::testing::build_pdf({.pages = server::testing::letter_pages(1)}));
  server::testing::stamp_and_save(document, {.stamps = {server::testing::dodge_spec("ABC-000001")}});
  const auto expanded = folder / "expanded.pdf";
  // --qdf with object streams disabled rewrites the file with uncompressed content streams, so the
  // prefix can be searched for as plain text.
  ASSERT_EQ(server::testing::run_command("qpdf --qdf --object-streams=disable " + server::testing::quoted(document) +
                                         " " + server::testing::quoted(expanded))
                .exit_code,
            0);
  const std::string text = test_support::read_file(expanded);
  // On the saved page the prefix opens with "q", saving the graphics state, and the numbers carry
  // eight significant digits.
  EXPECT_NE(text.find("q\n0.93939394 0 0 0.93939394 18.545454 48 cm\n0 0 612 792 re W n\n"), std::string::npos);
}

TEST(DodgeTransform, PageWithoutVisibleBoxFails) {
  cos::NullResolver resolver;
  pdfkiln::VectorSink prefix;
  // A page with no MediaBox has no box to shrink into, so the transform is refused.
  const pdf::PageStack stack{cos::Dictionary{{"Type", "Page"}}};
  EXPECT_FALSE(write_dodge_transform(resolver, stack, numbrell::BottomCenter, 48, prefix).ok());
}

void expect_matrix_near(const pdf::Matrix& actual, const pdf::Matrix& expected) {
  expect_near({actual.a, actual.b, actual.c, actual.d, actual.e, actual.f},
              {expected.a, expected.b, expected.c, expected.d, expected.e, expected.f}, 1e-4);
}

// One page with a pattern without /Matrix, one with, and an annotation, as stamping
// leaves it before the dodge records: Resources direct in the page.
cos::Document page_document() {
  pdfkiln::testing::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  // Object 3 is an indirect pattern that already has a Matrix; the page reaches it as /Shared,
  // beside the direct /Plain pattern, which has none.
  pdf.object(3, "<< /PatternType 2 /Matrix [2 0 0 2 5 5] >>");
  // The second Link annotation has no /Rect, so the test can check that recording leaves such
  // annotations without one.
  pdf.object(4,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Pattern << /Plain << /PatternType 2 "
             ">> /Shared 3 0 R >> >> /Annots [<< /Subtype /Link /Rect [100 100 200 150] >> << /Subtype /Link >>] >>");
  pdf.classic_section("/Size 5 /Root 1 0 R");
  return pdfkiln::testing::opened_document(pdf.bytes());
}

pdf::PageStack stack_of(cos::Document& document) {
  // Object 4 is the page written by page_document; it goes last in the stack, so stack.back() is
  // the dictionary record_dodge changes and the checks read.
  const cos::Object page = document.resolve(cos::IndirectId{4, 0}).value();
  return {cos::Dictionary{{"Type", "Pages"}}, *page.as_dictionary()};
}

// Keeps only the matrix and drops the written prefix; value() assumes the transform succeeded.
pdf::Matrix dodge_matrix(cos::Document& document, const pdf::PageStack& stack, numbrell::Location location,
                         double band) {
  pdfkiln::VectorSink prefix;
  return write_dodge_transform(document, stack, location, band, prefix).value();
}

TEST(RecordDodge, UndoMatrixCancelsEveryShrinkSoFar) {
  cos::Document document = page_document();
  pdf::PageStack stack = stack_of(document);
  const cos::Object date = cos::Object::parens_string("D:20240305140709+01'00'");
  const pdf::Matrix first = dodge_matrix(document, stack, numbrell::BottomCenter, 48);
  ASSERT_TRUE(record_dodge(document, stack.back(), first, date).ok());
  // The first record makes PieceInfo a reference to an object of its own, not a direct dictionary.
  EXPECT_TRUE(stack.back().get("PieceInfo")->is_ref());
  // A second stamp with another location and band puts a second shrink on top of the first.
  const pdf::Matrix second = dodge_matrix(document, stack, numbrell::TopRight, 60);
  ASSERT_TRUE(record_dodge(document, stack.back(), second, date).ok());

  auto recorded = cos::get_at_path(document, stack.back(), {"PieceInfo", "Numbrell", "Private", "UndoMatrix"});
  ASSERT_TRUE(recorded.ok());
  const pdf::Matrix undo = pdf::Matrix::from_object(document, recorded.value()).value();
  // The recorded UndoMatrix must combine both inverses, not only the latest one.
  expect_matrix_near(undo, pdf::Matrix::concat(pdf::Matrix::inverse(first).value(),
                                                pdf::Matrix::inverse(second).value()));
  // Content shrunk by the first stamp, then by the second, then put back.
  expect_matrix_near(pdf::Matrix::concat(undo, pdf::Matrix::concat(second, first)), pdf::Matrix::identity());

  // The same date object is written both to the page's own LastModified and under
  // PieceInfo/Numbrell.
  EXPECT_EQ(*stack.back().get("LastModified"), date);
  auto product_date = cos::get_at_path(document, stack.back(), {"PieceInfo", "Numbrell", "LastModified"});
  ASSERT_TRUE(product_date.ok());
  EXPECT_EQ(product_date.value(), date);
}

TEST(RecordDodge, PatternsAndAnnotationsFollowTheShrunkContent) {
  cos::Document document = page_document();
  pdf::PageStack stack = stack_of(document);
  const pdf::Matrix dodge = dodge_matrix(document, stack, numbrell::BottomCenter, 48);
  ASSERT_TRUE(record_dodge(document, stack.back(), dodge, cos::Object::parens_string("D:x")).ok());

  auto plain = cos::get_at_path(document, stack.back(), {"Resources", "Pattern", "Plain", "Matrix"});
  ASSERT_TRUE(plain.ok());
  // A pattern without /Matrix gets the dodge itself as its matrix.
  expect_matrix_near(pdf::Matrix::from_object(document, plain.value()).value(), dodge);
  auto shared = cos::get_at_path(document, stack.back(), {"Resources", "Pattern", "Shared", "Matrix"});
  ASSERT_TRUE(shared.ok());
  // A pattern that had a matrix gets the dodge concatenated with its old one, here [2 0 0 2 5 5].
  expect_matrix_near(pdf::Matrix::from_object(document, shared.value()).value(),
                     pdf::Matrix::concat(dodge, pdf::Matrix{2, 0, 0, 2, 5, 5}));

  const cos::Array& annotations = *stack.back().get("Annots")->as_array();
  const pdf::Rectangle moved = pdf::Rectangle::from_object(document, *annotations[0].as_dictionary()->get("Rect")).value();
  const pdf::Rectangle expected = pdf::Rectangle{100, 100, 200, 150}.transform(dodge);
  // The annotation with a Rect moves to where the shrunk content puts that rectangle; 1e-3 leaves
  // room for rounding.
  expect_near({moved.x1, moved.y1, moved.x2, moved.y2}, {expected.x1, expected.y1, expected.x2, expected.y2}, 1e-3);
  EXPECT_FALSE(annotations[1].as_dictionary()->contains("Rect"));
}

TEST(RecordDodge, BandAsHighAsThePageCannotBeUndoneAndFails) {
  cos::Document document = page_document();
  pdf::PageStack stack = stack_of(document);
  // A band of 792 on a 792-point page leaves a height of 0 and so a scale of 0; the transform is
  // still written, but its matrix has no inverse, so no undo can be recorded.
  const pdf::Matrix flat = dodge_matrix(document, stack, numbrell::BottomCenter, 792);
  EXPECT_FALSE(record_dodge(document, stack.back(), flat, cos::Object::parens_string("D:x")).ok());
}

}  // namespace
}  // namespace pagemill::stamp
