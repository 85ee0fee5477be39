/*
 * Implements the affine matrix and rectangle types that page placements use: composing and
 * inverting transformations, reading them from PDF objects, and writing them as content-stream
 * operands. Matrix::from_object and Rectangle::from_object share numbers_from_object, which
 * follows one outer reference, checks the element count and reads each element through
 * array_get_f64, which may resolve elements again. Both writers share write_finite_operands, which
 * checks every value before formatting any, so a failure writes nothing. The two Object
 * constructors at the end turn matrices and normalised rectangles back into arrays for storing.
 */
#include "pdfkiln/src/pdf/matrix.h"

#include <array>
#include <cassert>
#include <cmath>
#include <span>

#include "pdfkiln/src/pdf/content_number.h"
#include "support/src/log.h"

namespace pdfkiln::pdf {
namespace {

constexpr const char* kMatrixTarget = "pdfkiln::pdf";

// The wording of a kind-only error, as the standard library names the kind.
IoError invalid_data() { return IoError::with_kind(IoKind::InvalidData, "invalid data"); }
IoError invalid_input() { return IoError::with_kind(IoKind::InvalidInput, "invalid input"); }

// The wording that differs between the matrix and rectangle readers, so the one template serves
// both.
struct ShapeNames {
  const char* expected;  // "Matrix"
  const char* null_trace;
  const char* warning;  // followed by the kind found
};

// Reads an array of N numbers given directly or by reference.
template <std::size_t N>
Result<std::array<double, N>> numbers_from_object(cos::Resolver& resolver, const cos::Object& object,
                                                 const ShapeNames& names, bool wrong_length_is_invalid_data) {
  const cos::Object* value = &object;
  cos::Object resolved;
  // Only the outer reference is followed here; when it cannot be resolved, the mismatch names the
  // type of the reference itself, as there is no target to name.
  if (const auto id = object.as_ref()) {
    auto found = resolver.resolve_id(*id);
    if (!found.ok()) return PdfError::type_mismatch(names.expected, object.type_name());
    resolved = std::move(found).value();
    value = &resolved;
  }
  const cos::Array* array = value->as_array();
  if (array == nullptr) {
    // A null is logged only at trace level and any other kind as a warning, but both return the
    // same type mismatch.
    if (value->is_null()) {
      support::log_trace(kMatrixTarget, "{}", names.null_trace);
    } else {
      support::log_warn(kMatrixTarget, "{}{}", names.warning, value->type_name());
    }
    return PdfError::type_mismatch(names.expected, value->type_name());
  }
  // A wrong count is InvalidData for rectangles (flag true) but a type mismatch for matrices: a
  // five-number /Matrix array fails as a type mismatch naming the array kind.
  if (array->size() != N) {
    if (wrong_length_is_invalid_data) return invalid_data();
    return PdfError::type_mismatch(names.expected, value->type_name());
  }
  std::array<double, N> numbers{};
  // TRY returns the first failing element's error; elements given by reference are resolved inside
  // array_get_f64.
  for (std::size_t i = 0; i < N; ++i) numbers[i] = TRY(array_get_f64(*array, i, resolver));
  return numbers;
}

// At most six operands, a matrix's, written from a buffer on the stack in one piece.
IoResult<void> write_finite_operands(std::span<const double> values, ByteSink& sink) {
  constexpr std::size_t kMaxOperands = 6;
  // Each operand takes at most kMaxContentNumber characters plus one separator, so six fit the
  // buffer below.
  assert(values.size() <= kMaxOperands);
  for (const double value : values)
    if (!std::isfinite(value)) return invalid_input();
  std::array<char, kMaxOperands * (kMaxContentNumber + 1)> text;
  char* end = text.data();
  for (const double value : values) {
    // A space goes before every operand but the first.
    if (end != text.data()) *end++ = ' ';
    end = write_content_number(value, end);
  }
  return sink.write(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

}  // namespace

// The result maps a point through n, then through m: with m = translate(10, 0) and n = scale(2, 2)
// it is {2, 0, 0, 2, 10, 0}, taking (1, 1) to (2, 2) and then to (12, 2).
Matrix Matrix::concat(const Matrix& m, const Matrix& n) {
  return {n.a * m.a + n.b * m.c,
          n.a * m.b + n.b * m.d,
          n.c * m.a + n.d * m.c,
          n.c * m.b + n.d * m.d,
          n.e * m.a + n.f * m.c + m.e,
          n.e * m.b + n.f * m.d + m.f};
}

// The determinant here is b·c − a·d, the negative of the usual one, and the entry signs below
// compensate: scale(2, 4) gives det = −8, a = −4/−8 = 0.5 and d = −2/−8 = 0.25. Only an exact zero
// is refused.
Result<Matrix, MatrixError> Matrix::inverse(const Matrix& m) {
  const double det = m.b * m.c - m.a * m.d;
  if (det == 0) return MatrixError::ZeroDeterminant;
  return Matrix{-m.d / det, m.b / det, m.c / det, -m.a / det, (m.d * m.e - m.c * m.f) / det,
                (m.a * m.f - m.b * m.e) / det};
}

// Rounds each entry as write_content_number would, so callers can compare with what a reader
// parses back.
Matrix Matrix::as_written() const {
  return {written_content_number(a), written_content_number(b), written_content_number(c),
          written_content_number(d), written_content_number(e), written_content_number(f)};
}

Result<Matrix> Matrix::from_object(cos::Resolver& resolver, const cos::Object& object) {
  static constexpr ShapeNames kNames{"Matrix", "matrix is null", "expected a Matrix, found "};
  const auto n = TRY(numbers_from_object<6>(resolver, object, kNames, false));
  return Matrix{n[0], n[1], n[2], n[3], n[4], n[5]};
}

IoResult<void> Matrix::write_operands(ByteSink& sink) const {
  const std::array<double, 6> values = {a, b, c, d, e, f};
  return write_finite_operands(values, sink);
}

Result<Rectangle> Rectangle::from_object(cos::Resolver& resolver, const cos::Object& object) {
  static constexpr ShapeNames kNames{"Rectangle", "rectangle was null", "expected a rectangle, found "};
  const auto n = TRY(numbers_from_object<4>(resolver, object, kNames, true));
  // Normalises with fmin and fmax: [10 20 0 0] becomes {0, 0, 10, 20}.
  return Rectangle{std::fmin(n[0], n[2]), std::fmin(n[1], n[3]), std::fmax(n[0], n[2]), std::fmax(n[1], n[3])};
}

// fabs keeps the size non-negative for a rectangle built directly in either corner order.
double Rectangle::width() const { return std::fabs(x2 - x1); }
double Rectangle::height() const { return std::fabs(y2 - y1); }

Rectangle Rectangle::transform(const Matrix& m) const {
  const std::array<std::array<double, 2>, 4> corners = {{{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}}};
  // Starting from +∞ and −∞ lets the first corner set all four edges; if every corner maps to NaN,
  // the edges stay infinite.
  Rectangle out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  // fmin and fmax let a NaN coordinate lose, so one bad corner cannot poison the rest.
  for (const auto& [x, y] : corners) {
    const double mx = m.a * x + m.c * y + m.e;
    const double my = m.b * x + m.d * y + m.f;
    out.x1 = std::fmin(out.x1, mx);
    out.y1 = std::fmin(out.y1, my);
    out.x2 = std::fmax(out.x2, mx);
    out.y2 = std::fmax(out.y2, my);
  }
  return out;
}

IoResult<void> Rectangle::write_re_operands(ByteSink& sink) const {
  // "re" takes the lower-left corner and the size; x1 and y1 are that corner for a normalised
  // rectangle such as from_object returns.
  const std::array<double, 4> values = {x1, y1, width(), height()};
  return write_finite_operands(values, sink);
}

Result<double> array_get_f64(const cos::Array& array, std::size_t index, cos::Resolver& resolver) {
  // An index past the end logs an error and fails as a mismatch naming a default Object's type, as
  // if the element were null.
  if (index >= array.size()) {
    support::log_error("pdfkiln::cos::array", "array index out of bounds: {} for {}", index, array.text());
    return PdfError::type_mismatch("f64", cos::Object().type_name());
  }
  // Boxes and matrices nearly always hold their numbers directly: those need no copy to
  // resolve.
  if (const auto number = array[index].as_number()) return *number;
  // Only a non-number element is resolved, which may copy the referenced object.
  const cos::Object value = TRY(resolver.resolve(array[index]));
  if (const auto number = value.as_number()) return *number;
  // A null fails without a warning; any other non-number also warns.
  if (!value.is_null()) support::log_warn("pdfkiln::cos::array", "expected f64, found {}", value.type_name());
  return PdfError::type_mismatch("f64", value.type_name());
}

}  // namespace pdfkiln::pdf

namespace pdfkiln::cos {

// The entries are stored in the operand order a b c d e f.
Object Object::from_matrix(const pdf::Matrix& m) { return Array{m.a, m.b, m.c, m.d, m.e, m.f}; }

// The stored array is normalised too, whatever corner order r holds.
Object Object::from_rectangle(const pdf::Rectangle& r) {
  return Array{std::fmin(r.x1, r.x2), std::fmin(r.y1, r.y2), std::fmax(r.x1, r.x2), std::fmax(r.y1, r.y2)};
}

}  // namespace pdfkiln::cos
