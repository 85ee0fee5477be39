/*
 * Keeps the Documents page column widths in the settings store. It fits the last column to the
 * list's free width, remembering the width the user chose separately from the stretched one.
 */
#include "deskmill/src/core/documents/document_columns.h"

#include <algorithm>
#include <cstddef>

#include "deskmill/src/core/storage/registry_settings.h"

namespace deskmill {
namespace {

const DwordSetting& WidthSetting(int column) {
  return settings::kListColumnWidths.at(static_cast<std::size_t>(column));
}

}  // namespace

int StoredColumnWidth(CRWRegistry& registry, int column, int default_width) {
  // Only the low 16 bits count; 0 means no width was stored.
  const std::uint32_t stored = registry.Get(WidthSetting(column)) & 0xFFFFu;
  return stored == 0 ? default_width : static_cast<int>(stored);
}

void StoreColumnWidth(CRWRegistry& registry, int column, int width, int default_width) {
  registry.Set(WidthSetting(column), width == default_width ? 0u : static_cast<std::uint32_t>(width));
}

int FillingColumn::Fit(int present, int others, int room) {
  // A present width that differs from the last fitted width comes from a user drag and becomes the
  // new minimum. Example: chosen 100, others 300, room 500 gives 200. After a drag to 150 with
  // room 400, the result is max(150, 100) = 150.
  if (present != fitted_.value_or(chosen_)) chosen_ = present;
  fitted_ = std::max(chosen_, room - others);
  return *fitted_;
}

// When the width is unchanged since the last fit, the chosen width is stored, not the stretched
// one.
int FillingColumn::WidthToStore(int present) const { return present == fitted_.value_or(chosen_) ? chosen_ : present; }

}  // namespace deskmill
