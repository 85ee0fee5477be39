#pragma once

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/path_mutate.h"
#include "pdfkiln/src/pdf/matrix.h"

// When a page is shrunk, its patterns and annotations are moved with its content so
// that they stay where they belong.
namespace pdfkiln::pdf {

// Multiplies the /Matrix of every pattern of a /Pattern resource dictionary by the
// matrix (the pattern's own matrix first). Patterns reached by reference are written
// back first-update-wins, so a pattern shared by pages moves once. Anything but a
// dictionary is left alone. The first error ends the loop.
Result<void> mutate_pattern_matrices(cos::Document& document, cos::Object& patterns, const Matrix& matrix);

// transform_annotation_rect on every annotation of an /Annots array; annotations held
// by reference are written back first-update-wins.
Result<void> mutate_array_elements(cos::Document& document, cos::Object& annotations, const Matrix& matrix);

// Transforms the annotation's /Rect and records its former height as /OH unless it has
// one. A bad annotation is left unchanged.
void transform_annotation_rect(cos::Document& document, cos::Object& annotation, const Matrix& matrix,
                               cos::PathOptions options);

}  // namespace pdfkiln::pdf
