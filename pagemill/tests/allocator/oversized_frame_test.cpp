// A frame's length is checked before anything is allocated for it: the server, in an
// address space too small for the frame, refuses it in words instead of failing to
// allocate.
#include <gtest/gtest.h>

#include "pagemill/tests/running_server.h"

namespace pagemill {
namespace {

using testing::RunningServer;

constexpr rlim_t kAddressSpaceLimit = rlim_t{1} << 30;

TEST(Program, RefusesAnOversizedFrameWithoutAllocatingIt) {
  RunningServer server(kAddressSpaceLimit);
  platform::PipeStream client = server.connect();
  testing::send_bytes(client, "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(server.program().wait(), 1);
  EXPECT_EQ(server.program().err(), "Error: frame length 4294967295 exceeds the limit of 67108864 bytes\n");
}

}  // namespace
}  // namespace pagemill
