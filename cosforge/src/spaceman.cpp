/*
 * Tracks the stroking and non-stroking colour space kinds through a content stream's operators and
 * swaps named operands for their resource objects. Track saves and restores both kinds at q and Q,
 * and routes the colour operators through SetSpace and SetColor, which choose between pattern and
 * named spaces. Other resource operators go straight to Resolve with their category.
 */
#include "cosforge/src/spaceman.h"

#include "cosforge/src/cos_assert.h"
#include "cosforge/src/errors.h"

namespace Cos {
namespace {

bool IsPatternName(const Obj& operand) { return operand.IsName() && operand.GetName() == "Pattern"; }

}  // namespace

void ResourceSpaceTracker::Track(std::vector<RefCPtr<Obj>>& operands, std::string_view op) {
  if (op == "q") {
    saved_.push_back(non_stroking_);
    saved_.push_back(stroking_);
    return;
  }
  if (op == "Q") {
    // An unbalanced Q is ignored; stroking is popped first because q pushed it last.
    if (saved_.empty()) return;
    stroking_ = saved_.back();
    saved_.pop_back();
    COS_ASSERT_TEXT(!saved_.empty(), "!m_stackSpaces.empty()");
    non_stroking_ = saved_.back();
    saved_.pop_back();
    return;
  }
  // Apart from q and Q, an operator with no operands changes nothing.
  if (operands.empty()) return;
  if (op == "CS") SetSpace(stroking_, operands[0]);
  else if (op == "cs") SetSpace(non_stroking_, operands[0]);
  else if (op == "SCN") SetColor(stroking_, operands.back());
  else if (op == "scn") SetColor(non_stroking_, operands.back());
  else if (op == "DP" && operands.size() >= 2) Resolve(operands[1], ResourceCategory::Properties);
  else if (op == "Do") Resolve(operands[0], ResourceCategory::XObject);
  else if (op == "Tf") Resolve(operands[0], ResourceCategory::Font);
  else if (op == "gs") Resolve(operands[0], ResourceCategory::ExtGState);
  else if (op == "sh") Resolve(operands[0], ResourceCategory::Shading);
}

void ResourceSpaceTracker::SetSpace(int& kind, RefCPtr<Obj>& operand) {
  if (IsPatternName(*operand)) {
    kind = kPatternSpace;
    return;
  }
  kind = kNamedSpace;
  Resolve(operand, ResourceCategory::ColorSpace);
}

void ResourceSpaceTracker::SetColor(int& kind, RefCPtr<Obj>& operand) {
  // Once the space is Pattern, the colour operand names a pattern. A Pattern name here switches to
  // the pattern space, and any other name is looked up as a colour space.
  if (kind == kPatternSpace) {
    Resolve(operand, ResourceCategory::Pattern);
  } else if (IsPatternName(*operand)) {
    kind = kPatternSpace;
  } else {
    kind = kNamedSpace;
    Resolve(operand, ResourceCategory::ColorSpace);
  }
}

void ResourceSpaceTracker::Resolve(RefCPtr<Obj>& operand, ResourceCategory category) const {
  if (!operand->IsName()) return;
  try {
    const RefCPtr<Obj> entries = resources_->Get(CategoryKey(category));
    if (entries->IsNull() || entries->IsEmpty()) return;
    const std::string name = operand->GetName();
    if (!entries->Has(name)) return;
    const RefCPtr<Obj> value = entries->Get(name);
    if (!value->IsNull()) operand = value;
  } catch (const TypeError&) {
    // Resources that are not dictionaries name nothing.
  }
}

}  // namespace Cos
