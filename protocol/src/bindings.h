#pragma once
// The generated protobuf classes of numbrell.proto, included through here so that
// protoc's code is held to its own conventions rather than our warning set.
#pragma GCC system_header

#include "protocol/src/numbrell.pb.h"  // IWYU pragma: export
