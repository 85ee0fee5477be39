#pragma once

// Messages to and from a server travel as frames: a 4-byte big-endian length, then the
// serialized message. Every wait here wakes when the caller's cancel event is set.

#include <google/protobuf/message_lite.h>

#include <string>

#include "platform/src/event.h"
#include "platform/src/pipe.h"

namespace deskmill {

// The length and the message in one buffer, so that one write carries the frame.
std::string FrameBytes(const google::protobuf::MessageLite& message);

// Writes the whole frame, waiting while the connection is full. Throws IoException when
// the connection fails or `timeout_ms` (negative: none) passes, UserCanceledException
// when `cancel` is set first.
void WriteFrame(platform::PipeStream& stream, const std::string& frame, const platform::Event* cancel,
                int timeout_ms = -1);

// Reads one frame's body. A length above the frame limit is refused before anything is
// allocated for it; the end of the data before the frame is complete is a broken pipe.
// Throws as WriteFrame.
std::string ReadFrame(platform::PipeStream& stream, const platform::Event* cancel);

}  // namespace deskmill
