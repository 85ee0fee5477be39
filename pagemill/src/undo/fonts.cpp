/*
 * Blanks a font's glyphs by giving it an encoding whose Differences map every code in its range to
 * the space glyph. blank_font reads FirstChar and LastChar through the resolver, with 0 and 255 as
 * defaults, and turns them into the half-open range that blanking_encoding clamps to one-byte
 * codes.
 */
#include "pagemill/src/undo/fonts.h"

#include <algorithm>

namespace pagemill::undo {

namespace cos = pdfkiln::cos;

namespace {

constexpr std::uint64_t kCodeCount = 256;

// The font's number under `key` (references followed), or `fallback` when it has none
// that reads as a number.
std::uint64_t font_code(cos::Resolver& resolver, const cos::Dictionary& font, std::string_view key,
                        std::uint64_t fallback) {
  const cos::Object* value = font.get(key);
  if (value == nullptr) return fallback;
  auto resolved = resolver.resolve(*value);
  if (!resolved.ok()) return fallback;
  const auto number = resolved.value().try_to_u64();
  return number.ok() ? number.value() : fallback;
}

}  // namespace

cos::Dictionary blanking_encoding(std::uint64_t first, std::uint64_t end) {
  // The clamps keep the array within 256 names. FirstChar 400 starts at 255, and an end of 301
  // (from LastChar 300) becomes 256; an end at or below first yields just [first].
  first = std::min(first, kCodeCount - 1);
  end = std::min(end, kCodeCount);
  cos::Array differences{first};
  for (std::uint64_t code = first; code < end; ++code) differences.push(cos::Name::from_static("space"));
  return cos::Dictionary{{"Type", "Encoding"}, {"Differences", std::move(differences)}};
}

void blank_font(cos::Resolver& resolver, cos::Object& font) {
  cos::Dictionary* dictionary = font.as_dictionary();
  if (dictionary == nullptr) return;
  const std::uint64_t first = font_code(resolver, *dictionary, "FirstChar", 0);
  const std::uint64_t last = font_code(resolver, *dictionary, "LastChar", kCodeCount - 1);
  // A LastChar of UINT64_MAX stays as it is, because adding one would wrap it to 0 and leave no
  // /space at all.
  const std::uint64_t end = last == UINT64_MAX ? last : last + 1;
  dictionary->insert("Encoding", blanking_encoding(first, end));
}

}  // namespace pagemill::undo
