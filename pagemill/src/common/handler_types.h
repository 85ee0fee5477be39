#pragma once

#include "pagemill/src/common/pending_save.h"
#include "pagemillcore/src/answers/failure.h"
#include "protocol/src/bindings.h"

// What the request handlers give, as dispatch takes it and as the features that
// implement them build it.
namespace pagemill::common {

using pagemillcore::answers::HandlerResult;

// What a successful stamp gives: the answer and the result to keep for "/nbl/save".
struct Stamped {
  numbrell::StampResponse response;
  PendingSave pending;
};

}  // namespace pagemill::common
