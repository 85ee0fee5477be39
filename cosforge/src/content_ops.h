#pragma once

// Page content support: the transformation matrix and its text, page attributes that
// pages inherit from their ancestors, and page resources.

#include <iosfwd>
#include <string_view>

#include "cosforge/src/obj.h"

namespace Cos {

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Matrix Translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
};

// The six numbers in PDF number text, separated by single blanks.
void WriteMatrix(std::ostream& out, const Matrix& matrix);

enum class ResourceCategory { ColorSpace = 1, XObject = 2, ExtGState = 3, Font = 4, Pattern = 5, Properties = 7, Shading = 8 };

// The key of the category in a resources dictionary: "ColorSpace", "Font", ...
std::string_view CategoryKey(ResourceCategory category);

// The node's value for `key`, or that of the nearest ancestor along "Parent" that has
// it; a null when none has. A circle of parents is a ContainSelfError.
RefCPtr<Obj> GetInheritedAttribute(const RefCPtr<Obj>& node, std::string_view key);

// The page's resource of that category and name, or a null.
RefCPtr<Obj> GetPageResource(const RefCPtr<Obj>& page, ResourceCategory category, std::string_view name);

// Sets the resource in the resources the page uses (its own or inherited ones, which
// its sibling pages then share), creating the dictionaries that are missing.
void SetPageResource(const RefCPtr<Obj>& page, ResourceCategory category, std::string_view name,
                     const RefCPtr<Obj>& object);

}  // namespace Cos
