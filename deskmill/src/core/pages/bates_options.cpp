#include "deskmill/src/core/pages/bates_options.h"

namespace deskmill {
namespace {

constexpr char kAdvancedValue[] = "advanced_renaming";
constexpr char kLayoutValue[] = "label_layout";

}  // namespace

BatesOptionValues ReadBatesOptions(CRWRegistry& registry) {
  return {registry.ReadDword(kAdvancedValue, 0) != 0,
          registry.ReadDword(kLayoutValue, 0) == 1 ? LabelOrder::kDownThenAcross : LabelOrder::kAcrossThenDown};
}

void WriteBatesOptions(CRWRegistry& registry, const BatesOptionValues& options) {
  registry.WriteDword(kAdvancedValue, options.advanced_renaming ? 1 : 0);
  registry.WriteDword(kLayoutValue, static_cast<std::uint32_t>(options.label_layout));
}

}  // namespace deskmill
