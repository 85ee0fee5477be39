/*
 * Finds or claims a page font name by trying numbered names in turn until one is free or already
 * holds an equal font.
 */
#include "deskmill/src/core/labels/font_resource_name.h"

#include "cosforge/src/content_ops.h"

namespace deskmill {

std::string UniqueFontResourceName(const Cos::RefCPtr<Cos::Obj>& page, const Cos::RefCPtr<Cos::Obj>& font) {
  for (int n = 1;; ++n) {
    std::string name = "BatesFont" + std::to_string(n);
    const Cos::RefCPtr<Cos::Obj> present = Cos::GetPageResource(page, Cos::ResourceCategory::Font, name);
    if (present->IsNull()) {
      Cos::SetPageResource(page, Cos::ResourceCategory::Font, name, font);
      return name;
    }
    if (present->Compare(*font) == 0) return name;
  }
}

}  // namespace deskmill
