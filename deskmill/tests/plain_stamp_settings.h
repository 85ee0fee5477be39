#pragma once

#include <string>
#include <utility>

#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/templates/stamp_location.h"

namespace deskmill::testing {

// A stamp of the template alone: bottom centre, half an inch from the edge, Helvetica
// at 12 points, no renaming.
inline StampJob::Settings PlainStampSettings(std::string bates_template) {
  StampJob::Settings settings;
  settings.bates_template = std::move(bates_template);
  settings.location_code = kBottomCenter;
  settings.distance_in_points = 36;
  settings.font_index = 4;
  settings.font_size_in_points = 12;
  return settings;
}

}  // namespace deskmill::testing
