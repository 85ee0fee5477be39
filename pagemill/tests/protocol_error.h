#pragma once

#include "pagemillcore/src/answers/error.h"

namespace pagemill {

// What the client is told of a handler's failure: the one conversion that dispatch makes.
inline numbrell::Error protocol_error(const pagemillcore::answers::HandlerFailure& failure) {
  return pagemillcore::answers::error::to_protocol(failure);
}

template <class Response>
numbrell::Error protocol_error(const pagemillcore::answers::HandlerResult<Response>& result) {
  return protocol_error(result.error());
}

// A failure from further down, told as a handler passes it on.
inline numbrell::Error protocol_error(const support::ErrorChain& chain) {
  return protocol_error(pagemillcore::answers::HandlerFailure::of_chain(chain));
}

}  // namespace pagemill
