/*
 * Checks how Matrix and Rectangle are built from PDF objects, combined, inverted and transformed,
 * and how they are written back as operands or arrays. Operand text is compared as strings
 * captured from a VectorSink. support::LogCapture records what each failing conversion logs, and
 * at which level. MapResolver supplies the objects that IndirectIds point at.
 */
#include "pdfkiln/src/pdf/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pdfkiln/tests/test_doubles.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

using cos::Array;
using cos::IndirectId;
using cos::Object;
using testing::MapResolver;

// Captures the bytes written into a string. A failed write is flagged here, but the caller still
// gets whatever the sink holds.
std::string operands(const Matrix& m) {
  VectorSink sink;
  EXPECT_TRUE(m.write_operands(sink).ok());
  return std::string(sink.bytes().begin(), sink.bytes().end());
}

// The second argument is applied first. Scaling (x, y) by 2 and then translating gives 2p + (10,
// 20). Translating first and then scaling gives 2(p + (10, 20)) = 2p + (20, 40).
TEST(Matrix, ConcatAppliesSecondFirst) {
  const Matrix translate = Matrix::translate(10, 20);
  const Matrix scale = Matrix::scale(2, 2);
  EXPECT_EQ(Matrix::concat(translate, scale), (Matrix{2, 0, 0, 2, 10, 20}));
  EXPECT_EQ(Matrix::concat(scale, translate), (Matrix{2, 0, 0, 2, 20, 40}));
  EXPECT_EQ(Matrix::concat(Matrix::identity(), translate), translate);
}

TEST(Matrix, Inverse) {
  // Halving undoes the scale, and the translation becomes -(10, 20) × 0.5 = (-5, -10). The
  // singular case has determinant 1×4 − 2×2 = 0.
  EXPECT_EQ(Matrix::inverse(Matrix{2, 0, 0, 2, 10, 20}).value(), (Matrix{0.5, 0, 0, 0.5, -5, -10}));
  const auto singular = Matrix::inverse(Matrix{1, 2, 2, 4, 0, 0});
  ASSERT_FALSE(singular.ok());
  EXPECT_EQ(singular.error(), MatrixError::ZeroDeterminant);
  EXPECT_EQ(ErrorChain(singular.error()).text(),
            "Tried to calculate the inverse of a matrix with a zero determinant.");
}

// Operands are written as the shortest text of their float value, so 0.1 stays "0.1" and 1e-3
// becomes "0.001".
TEST(Matrix, OperandsAtFloatPrecision) {
  EXPECT_EQ(operands(Matrix{1, 0, 0, 1, 0.5, 792}), "1 0 0 1 0.5 792");
  EXPECT_EQ(operands(Matrix{-36.25, 0.1, 0, 1, 0, 1e-3}), "-36.25 0.1 0 1 0 0.001");
  // Infinite and NaN entries fail with InvalidInput before any byte reaches the sink.
  for (const double bad : {INFINITY, -INFINITY, NAN}) {
    VectorSink sink;
    const auto result = Matrix{1, 0, 0, 1, bad, 0}.write_operands(sink);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, IoKind::InvalidInput);
    EXPECT_TRUE(sink.bytes().empty());
  }
}

// Where floats lie far apart, a position keeps the digits of its double: written as a
// float, 1e10 + 277.65 would land 277.65 points off.
TEST(Matrix, OperandsThatNoFloatComesNearKeepTheirDigits) {
  // The nearest float to this value lies far from it, so the double's digits are written, and
  // as_written returns the matrix unchanged.
  const Matrix far{1, 0, 0, 1, 10000000277.65, 36};
  EXPECT_EQ(operands(far), "1 0 0 1 10000000277.65 36");
  EXPECT_EQ(far.as_written(), far);
  // The ratio has a float close to it, so it is written at float precision. -1e30 is written in
  // full digits with no exponent. 16777217 is 2^24 + 1, which no float holds, so its digits are
  // kept.
  EXPECT_EQ(operands(Matrix{0.9393939393939394, 0, 0, 1, -1e30, 16777217}),
            "0.93939394 0 0 1 -1000000000000000000000000000000 16777217");
  // as_written rounds only the entries that are written as floats, so the ratio becomes its float
  // while 16777217 stays exact.
  EXPECT_EQ((Matrix{0.9393939393939394, 0, 0, 1, 0, 16777217}.as_written()),
            (Matrix{static_cast<float>(0.9393939393939394), 0, 0, 1, 0, 16777217}));
}

// Indirect elements are resolved, so object 3 supplies 7.5. A reference to a whole array is
// resolved too, and then its own references are resolved.
TEST(Matrix, FromObject) {
  MapResolver resolver;
  resolver.objects[3] = Object(7.5);
  resolver.objects[4] = Object(Array{1, 0, 0, 1, 5, IndirectId{3, 0}});
  EXPECT_EQ(Matrix::from_object(resolver, Array{1, 2, 3, 4, 5, IndirectId{3, 0}}).value(),
            (Matrix{1, 2, 3, 4, 5, 7.5}));
  EXPECT_EQ(Matrix::from_object(resolver, IndirectId{4, 0}).value(), (Matrix{1, 0, 0, 1, 5, 7.5}));

  // Only a wrong object kind logs a warning. A five-element array fails with no warning.
  support::LogCapture log;
  const auto short_array = Matrix::from_object(resolver, Array{1, 0, 0, 1, 0});
  ASSERT_FALSE(short_array.ok());
  EXPECT_EQ(short_array.error().text(), "Type mismatch. Expected Matrix, found array.");
  EXPECT_TRUE(log.texts(support::LogLevel::Warn).empty());

  const auto name = Matrix::from_object(resolver, Object("M"));
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().text(), "Type mismatch. Expected Matrix, found /name.");
  EXPECT_EQ(log.texts(support::LogLevel::Warn), std::vector<std::string>{"expected a Matrix, found /name"});

  // Object 9 is absent from the resolver and resolves to null.
  const auto null = Matrix::from_object(resolver, IndirectId{9, 0});
  ASSERT_FALSE(null.ok());
  EXPECT_EQ(null.error().text(), "Type mismatch. Expected Matrix, found null.");

  // A bad element reports the element type, f64, rather than Matrix.
  const auto element = Matrix::from_object(resolver, Array{1, 0, 0, 1, 0, Object("x")});
  ASSERT_FALSE(element.ok());
  EXPECT_EQ(element.error().text(), "Type mismatch. Expected f64, found /name.");
}

TEST(Matrix, ArrayIndexOutOfBoundsReadsAsNull) {
  MapResolver resolver;
  support::LogCapture log;
  // Index 6 is one past the end of a six-element array. It reads as null and logs exactly one
  // error under the array target.
  const auto result = array_get_f64(Array{1, 2, 3, 4, 5, 6}, 6, resolver);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().find<PdfError>()->found(), std::string("null"));
  ASSERT_EQ(log.texts(support::LogLevel::Error).size(), 1u);
  EXPECT_EQ(log.records()[0].target, "pdfkiln::cos::array");
  EXPECT_TRUE(log.texts(support::LogLevel::Error)[0].starts_with("array index out of bounds: 6 for "));
}

TEST(Rectangle, FromObjectNormalises) {
  MapResolver resolver;
  // Corners are reordered so that x1 ≤ x2 and y1 ≤ y2.
  EXPECT_EQ(Rectangle::from_object(resolver, Array{612, 792, 0, 0}).value(), (Rectangle{0, 0, 612, 792}));
  const auto three = Rectangle::from_object(resolver, Array{0, 0, 612});
  ASSERT_FALSE(three.ok());
  // A wrong element count is reported as IoError InvalidData, not as a type mismatch.
  ASSERT_NE(three.error().find<IoError>(), nullptr);
  EXPECT_EQ(three.error().find<IoError>()->kind, IoKind::InvalidData);

  support::LogCapture log;
  EXPECT_FALSE(Rectangle::from_object(resolver, Object()).ok());
  // A null rectangle is logged only at trace level.
  EXPECT_EQ(log.texts(support::LogLevel::Trace), std::vector<std::string>{"rectangle was null"});
}

TEST(Rectangle, ObjectFormAndOperands) {
  EXPECT_EQ(Object::from_rectangle(Rectangle{612, 792, 0, 0}), Object(Array{0, 0, 612, 792}));
  // With NaN as one x corner, both x bounds come from the other corner, 5. The y corners are still
  // sorted.
  EXPECT_EQ(Object::from_rectangle(Rectangle{NAN, 1, 5, 0}), Object(Array{5, 0, 5, 1}));
  EXPECT_EQ(Object::from_matrix(Matrix{1, 2, 3, 4, 5, 6}), Object(Array{1, 2, 3, 4, 5, 6}));
  VectorSink sink;
  ASSERT_TRUE((Rectangle{10, 20, 110.5, 70}).write_re_operands(sink).ok());
  // The "re" operands are x, y, width and height: 110.5 − 10 = 100.5 and 70 − 20 = 50.
  EXPECT_EQ(std::string(sink.bytes().begin(), sink.bytes().end()), "10 20 100.5 50");
}

TEST(Rectangle, TransformTakesTheBoundsOfTheCorners) {
  const Rectangle r{0, 0, 100, 50};
  EXPECT_EQ(r.transform(Matrix{0.5, 0, 0, 0.5, 10, 20}), (Rectangle{10, 20, 60, 45}));
  // Each of the four corners is mapped, and the bounds are taken. x' = −y and y' = x, so (0, 50) →
  // (−50, 0) and (100, 0) → (0, 100), which gives {−50, 0, 0, 100}.
  EXPECT_EQ(r.transform(Matrix{0, 1, -1, 0, 0, 0}), (Rectangle{-50, 0, 0, 100}));
  // NaN in the first entry reaches only the x coordinates. The y bounds must stay numbers.
  const Rectangle poisoned = r.transform(Matrix{NAN, 0, 0, 1, 0, 0});
  EXPECT_FALSE(std::isnan(poisoned.y1));
}

}  // namespace
}  // namespace pdfkiln::pdf
