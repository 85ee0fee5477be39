#pragma once

// A stamp request as the server reads it, and its stamps' texts, labels and places.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "deskmill/src/core/numbering/stamp_job.h"
#include "deskmill/src/core/runs/stamp_request.h"

namespace deskmill::testing {

// The request as pagemill receives it: written in the wire format and read back.
inline numbrell::StampRequest SentRequest(StampJob& job, std::wstring_view path, std::int32_t pages) {
  numbrell::RequestWrapper wrapper;
  wrapper.set_id("left over");
  BuildStampRequest(job, path, pages, wrapper);
  numbrell::RequestWrapper decoded;
  EXPECT_TRUE(decoded.ParseFromString(wrapper.SerializeAsString()));
  EXPECT_EQ(decoded.uri(), "/nbl/stamp");
  EXPECT_EQ(decoded.id(), "");
  EXPECT_EQ(decoded.request_case(), numbrell::RequestWrapper::kStamp);
  return decoded.stamp();
}

inline std::vector<std::string> TextsOf(const numbrell::StampRequest& request) {
  std::vector<std::string> texts;
  for (const numbrell::StampSpec& spec : request.stamp_specs()) texts.push_back(spec.text());
  return texts;
}

inline std::vector<std::string> LabelsOf(const numbrell::StampRequest& request) {
  std::vector<std::string> labels;
  for (const numbrell::PageLabel& label : request.page_labels()) labels.push_back(label.label());
  return labels;
}

inline std::vector<numbrell::Location> LocationsOf(const numbrell::StampRequest& request) {
  std::vector<numbrell::Location> locations;
  for (const numbrell::StampSpec& spec : request.stamp_specs()) locations.push_back(spec.location());
  return locations;
}

}  // namespace deskmill::testing
