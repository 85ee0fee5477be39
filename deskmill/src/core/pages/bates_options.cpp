/*
 * Keeps the Options dialog's two settings in the registry store. A read takes any nonzero renaming
 * value as on, and any label layout other than 1 as across then down.
 */
#include "deskmill/src/core/pages/bates_options.h"

#include "deskmill/src/core/storage/registry_settings.h"

namespace deskmill {

BatesOptionValues ReadBatesOptions(CRWRegistry& registry) {
  return {registry.Get(settings::kAdvancedRenaming) != 0,
          registry.Get(settings::kLabelLayout) == 1 ? LabelOrder::kDownThenAcross : LabelOrder::kAcrossThenDown};
}

void WriteBatesOptions(CRWRegistry& registry, const BatesOptionValues& options) {
  registry.Set(settings::kAdvancedRenaming, options.advanced_renaming ? 1 : 0);
  registry.Set(settings::kLabelLayout, static_cast<std::uint32_t>(options.label_layout));
}

}  // namespace deskmill
