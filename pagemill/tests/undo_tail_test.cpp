#include "pagemill/src/server/undo_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_literals;

namespace pagemill::server {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(UpdateTailScan, AcceptsOnlyOneFinalUpdateHoweverTheBytesArriveInPieces) {
  const std::string ours = "1 0 obj\n<<>>\nendobj\nxref\n0 1\ntrailer\n<<>>\nstartxref\n123\n%%EOF\n";
  struct Case {
    std::string tail;
    bool only_ours;
  };
  const Case cases[] = {
      {ours, true},
      {ours.substr(0, ours.size() - 1), true},
      {ours + "\r\n \0"s, true},
      {"", true},                                 // the marker ends the file
      {"1 0 obj\n<<>>\nendobj\n", true},          // a save that stopped half-way
      {ours + "2 0 obj\n<<>>\nendobj\nxref\nstartxref\n456\n%%EOF\n", false},
      {ours + "2 0 obj\n<<>>\nendobj\n", false},  // someone appended after the end
      {"xref\ntrailer\n<<>>\nstartxref\n123\n", false},  // no end of file mark
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4}, std::size_t{4096}}) {
      UpdateTailScan scan;
      for (std::size_t at = 0; at < c.tail.size(); at += piece) {
        scan.feed(bytes_of(std::string_view(c.tail).substr(at, piece)));
      }
      EXPECT_EQ(scan.only_our_update(), c.only_ours) << c.tail << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace pagemill::server
