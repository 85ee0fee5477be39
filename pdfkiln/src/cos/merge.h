#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "pdfkiln/src/cos/doc.h"
#include "pdfkiln/src/cos/object.h"

namespace pdfkiln::cos {

struct IndirectIdHash {
  std::size_t operator()(const IndirectId& id) const noexcept {
    return std::hash<std::uint64_t>()(id.object * 0x9E3779B97F4A7C15ull ^ id.generation);
  }
};

// Old id of a new object -> the id it has after merging and renumbering.
using Renumbering = std::unordered_map<IndirectId, IndirectId, IndirectIdHash>;

// Makes every set of identical new objects (numbers at or above the file's own) one
// object, renumbers the survivors densely from the first number above the file's
// objects, and rewrites every reference to them, in the changed objects and in the
// trailer. Runs up to three passes, as a merge can make referring objects identical.
// `folded_before` counts duplicates that their maker already stored as one object (see
// pdf::SharedContentStream): the passes run as they would have had each been stored on
// its own. Returns how many object numbers were saved.
std::uint64_t merge_duplicate_objects(Document& document, std::uint64_t folded_before = 0);

// Replaces every reference inside the object whose id the map holds by the mapped id;
// dictionary keys and stream data are left alone. True when any reference now names
// another id than before.
bool rewrite_references(Object& object, const Renumbering& renumbering);

}  // namespace pdfkiln::cos
