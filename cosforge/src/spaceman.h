#pragma once

#include <string_view>
#include <vector>

#include "cosforge/src/content_ops.h"

namespace Cos {

// Follows the colour spaces of content being written and puts the resource objects in
// place of the names that the content's operators use.
class ResourceSpaceTracker {
 public:
  enum SpaceKind { kNamedSpace = 1, kPatternSpace = 5 };

  explicit ResourceSpaceTracker(RefCPtr<Obj> resources) : resources_(std::move(resources)) {}

  void Track(std::vector<RefCPtr<Obj>>& operands, std::string_view op);

  int StrokingKind() const { return stroking_; }
  int NonStrokingKind() const { return non_stroking_; }

 private:
  void SetSpace(int& kind, RefCPtr<Obj>& operand);
  void SetColor(int& kind, RefCPtr<Obj>& operand);
  // Replaces a name by its resource of the category, when the resources have one.
  void Resolve(RefCPtr<Obj>& operand, ResourceCategory category) const;

  int stroking_ = kNamedSpace;
  int non_stroking_ = kNamedSpace;
  std::vector<int> saved_;  // pairs pushed at q: non-stroking, then stroking
  RefCPtr<Obj> resources_;
};

}  // namespace Cos
