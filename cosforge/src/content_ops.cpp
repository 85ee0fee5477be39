/*
 * Works on the page tree: GetInheritedAttribute climbs "Parent" links until a node has the key.
 * The page resource functions use it to find the "Resources" dictionary a page really uses, then
 * the category's dictionary in it, then the named entry. WriteMatrix and CategoryKey give the text
 * of a matrix and of a category's key.
 */
#include "cosforge/src/content_ops.h"

#include <ostream>
#include <unordered_set>

#include "cosforge/src/cosconv.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/literal.h"

namespace Cos {

void WriteMatrix(std::ostream& out, const Matrix& matrix) {
  const double numbers[] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    if (i > 0) out << ' ';
    WriteNumber(out, numbers[i]);
  }
}

std::string_view CategoryKey(ResourceCategory category) {
  switch (category) {
    case ResourceCategory::ColorSpace: return "ColorSpace";
    case ResourceCategory::XObject: return "XObject";
    case ResourceCategory::ExtGState: return "ExtGState";
    case ResourceCategory::Font: return "Font";
    case ResourceCategory::Pattern: return "Pattern";
    case ResourceCategory::Properties: return "Properties";
    case ResourceCategory::Shading: return "Shading";
  }
  // Reached only for a value outside the listed cases, which has no key.
  return {};
}

RefCPtr<Obj> GetInheritedAttribute(const RefCPtr<Obj>& start, std::string_view key) {
  std::unordered_set<const Obj*> visited;
  RefCPtr<Obj> node = start;
  while (true) {
    // A null start or parent ends the climb with that null.
    if (node->IsNull()) return node;
    if (node->Has(key)) return node->Get(key);
    if (!node->Has("Parent")) return RefCPtr<Obj>(new Null(node->GetDoc()));
    // Checked only after the node lacked the key, so a circle of parents is reported only when no
    // node on it has the key; nodes are compared after dereferencing.
    if (!visited.insert(node->Deref().get()).second) throw ContainSelfError(node);
    node = node->Get("Parent");
  }
}

RefCPtr<Obj> GetPageResource(const RefCPtr<Obj>& page, ResourceCategory category, std::string_view name) {
  const RefCPtr<Obj> resources = GetInheritedAttribute(page, "Resources");
  if (resources->IsNull()) return resources;
  const RefCPtr<Obj> entries = resources->Get(CategoryKey(category));
  if (entries->IsNull()) return entries;
  return entries->Get(name);
}

void SetPageResource(const RefCPtr<Obj>& page, ResourceCategory category, std::string_view name,
                     const RefCPtr<Obj>& object) {
  RefCPtr<Obj> resources = GetInheritedAttribute(page, "Resources");
  // A page without any inherited resources gets its own dictionary; an existing inherited one is
  // changed in place.
  if (resources->IsNull()) {
    resources = new DictBase(page->GetDoc());
    page->Set("Resources", resources);
  }
  RefCPtr<Obj> entries = resources->Get(CategoryKey(category));
  if (entries->IsNull()) {
    entries = new DictBase(page->GetDoc());
    resources->Set(CategoryKey(category), entries);
  }
  entries->Set(name, object);
}

}  // namespace Cos
