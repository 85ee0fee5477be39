/*
 * Installs a handler that protobuf calls for its own diagnostics, mapping each protobuf level onto
 * the support logger under the target "protobuf", with protobuf's file and line put before the
 * message.
 */
#include "protocol/src/protobuf_log.h"

#include <google/protobuf/stubs/logging.h>

#include "support/src/log.h"

namespace protocol {
namespace {

constexpr std::string_view kProtobufTarget = "protobuf";

void forward(google::protobuf::LogLevel level, const char* file, int line,
             const std::string& message) {
  switch (level) {
    case google::protobuf::LOGLEVEL_INFO:
      support::log_info(kProtobufTarget, "{}:{}: {}", file, line, message);
      return;
    case google::protobuf::LOGLEVEL_WARNING:
      support::log_warn(kProtobufTarget, "{}:{}: {}", file, line, message);
      return;
    case google::protobuf::LOGLEVEL_ERROR:
    // FATAL has no level of its own in the logger and shares error, the most severe one it has.
    case google::protobuf::LOGLEVEL_FATAL:
      support::log_error(kProtobufTarget, "{}:{}: {}", file, line, message);
      return;
  }
}

}  // namespace

void route_protobuf_logs() { google::protobuf::SetLogHandler(&forward); }

}  // namespace protocol
