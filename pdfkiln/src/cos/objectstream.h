#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdfkiln/src/cos/object.h"
#include "pdfkiln/src/cos/objectcache.h"
#include "pdfkiln/src/cos/stream.h"
#include "pdfkiln/src/io/reader.h"

namespace pdfkiln::cos {

// The members of an object stream, each read by itself at /First plus its offset from
// the header, in header order (so the k-th member is the one at index k). A member ends
// where the next member starts, so objects written without a blank between them stay
// apart. Nothing when the offsets cannot place every member: the data ended early, /N or
// /First is no count, the header holds anything but /N pairs of digits, two members
// share a start, a start lies outside the data, or a member holds no object. `name`
// names the data in the parser's messages.
std::optional<std::vector<StoredObject>> members_at_offsets(const DecodedBytes& decoded,
                                                            const Dictionary& dictionary, const std::string& name);

// Delivers decoded data again, ending with the failure that ended it the first time.
class DecodedReplay final : public Reader {
 public:
  explicit DecodedReplay(const DecodedBytes& decoded) : decoded_(decoded), bytes_(decoded.data) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  const DecodedBytes& decoded_;
  SliceReader bytes_;
};

}  // namespace pdfkiln::cos
