#pragma once

#include <string>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/resolver.h"
#include "pdfkiln/src/render.h"

namespace pdfkiln::pdf {

enum class MatrixError { ZeroDeterminant };

inline std::string describe_error(MatrixError) {
  return "Tried to calculate the inverse of a matrix with a zero determinant.";
}

// The PDF transformation [a b c d e f]: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Matrix identity() { return {}; }
  static Matrix translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Applies n first, then m.
  static Matrix concat(const Matrix& m, const Matrix& n);
  static Result<Matrix, MatrixError> inverse(const Matrix& m);

  // An array of six numbers, references followed; a wrong kind is a type mismatch.
  static Result<Matrix> from_object(cos::Resolver& resolver, const cos::Object& object);
  // "a b c d e f" as page content writes its operands (write_content_number); a
  // non-finite value writes nothing and fails.
  IoResult<void> write_operands(ByteSink& sink) const;
  // The matrix that readers read back from write_operands.
  Matrix as_written() const;

  friend bool operator==(const Matrix&, const Matrix&) = default;
};

struct Rectangle {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  // Normalised: x1 <= x2 and y1 <= y2.
  static Result<Rectangle> from_object(cos::Resolver& resolver, const cos::Object& object);
  double width() const;
  double height() const;
  // The smallest rectangle holding the four mapped corners.
  Rectangle transform(const Matrix& m) const;
  // "x y width height", the operands of "re"; a non-finite value writes nothing and fails.
  IoResult<void> write_re_operands(ByteSink& sink) const;

  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// The number at an index of an array, references followed; out of range reads as null.
Result<double> array_get_f64(const cos::Array& array, std::size_t index, cos::Resolver& resolver);

}  // namespace pdfkiln::pdf
