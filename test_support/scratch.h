#pragma once

#include "support/tests/scratch.h"

namespace pagemill::testing {
using support::testing::read_file;
using support::testing::ScratchFolder;
using support::testing::write_file;
}  // namespace pagemill::testing
