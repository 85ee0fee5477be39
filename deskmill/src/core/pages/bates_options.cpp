#include "deskmill/src/core/pages/bates_options.h"

#include "deskmill/src/core/storage/registry_names.h"

namespace deskmill {

BatesOptionValues ReadBatesOptions(CRWRegistry& registry) {
  return {registry.ReadDword(kAdvancedRenamingValue, 0) != 0,
          registry.ReadDword(kLabelLayoutValue, 0) == 1 ? LabelOrder::kDownThenAcross : LabelOrder::kAcrossThenDown};
}

void WriteBatesOptions(CRWRegistry& registry, const BatesOptionValues& options) {
  registry.WriteDword(kAdvancedRenamingValue, options.advanced_renaming ? 1 : 0);
  registry.WriteDword(kLabelLayoutValue, static_cast<std::uint32_t>(options.label_layout));
}

}  // namespace deskmill
