#pragma once

#include "support/tests/scratch.h"

namespace Cos::testing {
using support::testing::ScratchFolder;
}  // namespace Cos::testing
