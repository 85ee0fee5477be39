#include "cosforge/src/content_ops.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <unordered_set>
#include <utility>

#include "cosforge/src/cosconv.h"
#include "cosforge/src/dict.h"
#include "cosforge/src/doc.h"
#include "cosforge/src/errors.h"
#include "cosforge/src/literal.h"

namespace Cos {
namespace {

struct OperatorLine {
  std::string_view op;
  std::string_view description;
};

// In the byte order of the operators, shorter operators first.
constexpr std::array<OperatorLine, 72> kOperators = {{
    {"\"", "Set word and character spacing, move to next line, and show text"},
    {"'", "Move to next line and show text"},
    {"B", "Fill and stroke path using nonzero winding number rule"},
    {"F", "Fill path using nonzero winding number rule (obsolete)"},
    {"G", "Set gray level for stroking operations"},
    {"J", "Set line cap style"},
    {"K", "Set CMYK color for stroking operations"},
    {"M", "Set miter limit"},
    {"Q", "Restore graphics state"},
    {"S", "Stroke path"},
    {"W", "Set clipping path using nonzero winding number rule"},
    {"b", "Close, fill, and stroke path using nonzero winding number rule"},
    {"c", "Append curved segment to path (three control points)"},
    {"d", "Set line dash pattern"},
    {"f", "Fill path using nonzero winding number rule"},
    {"g", "Set gray level for nonstroking operations"},
    {"h", "Close subpath"},
    {"i", "Set flatness tolerance"},
    {"j", "Set line join style"},
    {"k", "Set CMYK color for nonstroking operations"},
    {"l", "Append straight line segment to path"},
    {"m", "Begin new subpath"},
    {"n", "End path without filling or stroking"},
    {"q", "Save graphics state"},
    {"s", "Close and stroke path"},
    {"v", "Append curved segment to path (initial point replicated)"},
    {"w", "Set line width"},
    {"y", "Append curved segment to path (final point replicated)"},
    {"B*", "Fill and stroke path using even-odd rule"},
    {"BI", "Begin inline image object"},
    {"BT", "Begin text object"},
    {"BX", "Begin compatibility section"},
    {"CS", "Set color space for stroking operations"},
    {"DP", "Define marked-content point with property list"},
    {"Do", "Invoke named XObject"},
    {"ET", "End text object"},
    {"EX", "End compatibility section"},
    {"ID", "Begin inline image data"},
    {"MP", "Define marked-content point"},
    {"RG", "Set RGB color for stroking operations"},
    {"SC", "Set color for stroking operations"},
    {"T*", "Move to start of next text line"},
    {"TD", "Move text position and set leading"},
    {"TJ", "Show text, allowing individual glyph positioning"},
    {"TL", "Set text leading"},
    {"Tc", "Set character spacing"},
    {"Td", "Move text position"},
    {"Tf", "Set text font and size"},
    {"Tj", "Show text"},
    {"Tm", "Set text matrix and text line matrix"},
    {"Tr", "Set text rendering mode"},
    {"Ts", "Set text rise"},
    {"Tw", "Set word spacing"},
    {"Tz", "Set horizontal text scaling"},
    {"W*", "Set clipping path using even-odd rule"},
    {"b*", "Close, fill, and stroke path using even-odd rule"},
    {"cm", "Concatenate matrix to current transformation matrix"},
    {"cs", "Set color space for nonstroking operations"},
    {"d0", "Set glyph width in Type 3 font"},
    {"d1", "Set glyph width and bounding box in Type 3 font"},
    {"f*", "Fill path using even-odd rule"},
    {"gs", "Set parameters from graphics state parameter dictionary"},
    {"re", "Append rectangle to path"},
    {"rg", "Set RGB color for nonstroking operations"},
    {"ri", "Set color rendering intent"},
    {"sc", "Set color for nonstroking operations"},
    {"sh", "Paint area defined by shading pattern"},
    {"BDC", "Begin marked-content sequence with property list"},
    {"BMC", "Begin marked-content sequence"},
    {"EMC", "End marked-content sequence"},
    {"SCN", "Set color for stroking operations (ICCBased and special color spaces)"},
    {"scn", "Set color for nonstroking operations (ICCBased and special color spaces)"},
}};

bool IsOneOf(std::string_view op, std::initializer_list<std::string_view> ops) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

}  // namespace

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
  return {};
}

RefCPtr<Obj> GetInheritedAttribute(const RefCPtr<Obj>& start, std::string_view key) {
  std::unordered_set<const Obj*> visited;
  RefCPtr<Obj> node = start;
  while (true) {
    if (node->IsNull()) return node;
    if (node->Has(key)) return node->Get(key);
    if (!node->Has("Parent")) return RefCPtr<Obj>(new Null(node->GetDoc()));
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

std::string_view OperatorDescription(std::string_view op) {
  const auto found = std::find_if(kOperators.begin(), kOperators.end(),
                                  [op](const OperatorLine& line) { return line.op == op; });
  return found == kOperators.end() ? std::string_view() : found->description;
}

bool OpensGroup(std::string_view op) { return IsOneOf(op, {"q", "BT", "BX", "BDC", "BMC"}); }

bool ClosesGroup(std::string_view op) { return IsOneOf(op, {"Q", "ET", "EX", "EMC"}); }

}  // namespace Cos
