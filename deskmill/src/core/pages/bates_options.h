#pragma once

#include "deskmill/src/core/labels/label_sheet_writer.h"
#include "deskmill/src/core/storage/registry.h"

namespace deskmill {

// The Options dialog's two settings.
struct BatesOptionValues {
  // Shows the Rename page's template boxes and colours the Bates template's codes.
  bool advanced_renaming = false;
  LabelOrder label_layout = LabelOrder::kAcrossThenDown;

  friend bool operator==(const BatesOptionValues&, const BatesOptionValues&) = default;
};

BatesOptionValues ReadBatesOptions(CRWRegistry& registry);
void WriteBatesOptions(CRWRegistry& registry, const BatesOptionValues& options);

}  // namespace deskmill
