#pragma once

#include <string>

#include "cosforge/src/obj.h"

namespace deskmill {

// The name under which the page's font resources hold `font`: the first of
// "BatesFont1", "BatesFont2", ... that already holds it or is free, then set to it.
std::string UniqueFontResourceName(const Cos::RefCPtr<Cos::Obj>& page, const Cos::RefCPtr<Cos::Obj>& font);

}  // namespace deskmill
