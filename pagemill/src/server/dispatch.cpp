#include "pagemill/src/server/dispatch.h"

#include <string>
#include <string_view>
#include <utility>

#include "pagemill/src/common/restore.h"
#include "pagemill/src/common/undo_dir.h"
#include "pagemillcore/src/answers/error.h"
#include "protocol/src/message_text.h"
#include "protocol/src/os_string.h"
#include "support/src/log.h"

namespace pagemill::server {
namespace {

using pagemillcore::answers::HandlerFailure;
using protocol::message_text;
using pagemillcore::answers::Refusal;

// The body is not echoed: it is whatever bytes arrived, and the log and the client only
// need to know that they did not form a request.
std::string undecodable_explanation(const std::string& body) {
  return "the request is not a protocol message (" + std::to_string(body.size()) + " bytes)";
}

std::string encode(const numbrell::ResponseWrapper& reply) {
  if (support::log_enabled(support::LogLevel::Trace))
    support::log_trace(kLogTarget, "Responding with {}", message_text(reply));
  return reply.SerializeAsString();
}

using Reply = numbrell::ResponseWrapper;

// Every failure reaches the client through here, told as the protocol's Error.
void tell_failure(Reply& reply, const HandlerFailure& failure) {
  *reply.mutable_error() = pagemillcore::answers::error::to_protocol(failure);
}

// Puts a handler's response, or its failure, into the reply.
template <class Response>
void answer(Reply& reply, common::HandlerResult<Response> result, Response* (Reply::*member)()) {
  if (result.ok())
    *(reply.*member)() = std::move(result).value();
  else
    tell_failure(reply, result.error());
}

std::optional<std::string> path_refusal(const numbrell::RequestWrapper& request) {
  using protocol::path_refusal;
  for (const numbrell::OsString* path : {&request.count_pages().file_path(), &request.stamp().file_path(),
                                         &request.undo().file_path(), &request.save().file_path()}) {
    if (auto refusal = path_refusal(*path)) return refusal;
  }
  return std::nullopt;
}

// One served uri: fills the reply, or says that none is due.
using Route = bool (*)(ServerState&, const Handlers&, numbrell::RequestWrapper&, Reply&);

bool serve_count_pages(ServerState&, const Handlers& handlers, numbrell::RequestWrapper& request,
                       Reply& reply) {
  answer(reply, handlers.count_pages(request.count_pages()), &Reply::mutable_count_pages);
  return true;
}

bool serve_undo(ServerState&, const Handlers& handlers, numbrell::RequestWrapper& request, Reply& reply) {
  answer(reply, handlers.handle_undo(request.undo()), &Reply::mutable_undo);
  return true;
}

bool serve_stamp(ServerState& state, const Handlers& handlers, numbrell::RequestWrapper& request,
                 Reply& reply) {
  common::HandlerResult<common::Stamped> stamped = handlers.handle_stamp(request.stamp(), state.fonts);
  if (!stamped.ok()) {
    tell_failure(reply, stamped.error());
    return true;
  }
  *reply.mutable_stamp() = std::move(stamped.value().response);
  state.pending = std::move(stamped.value().pending);
  return true;
}

// A save that would replace someone else's file is refused before anything is written,
// and the stamp stays pending: the client may still save it under another name. Any
// other failed save does not give the pending save back: the stamp has to be made again.
common::HandlerResult<numbrell::SaveResponse> save(std::optional<common::PendingSave>& pending,
                                                   const Handlers& handlers, const numbrell::SaveRequest& request) {
  if (!pending) return Refusal(Refusal::Kind::NoPendingSave);
  const std::filesystem::path target = protocol::path_from_os_string(request.file_path());
  if (!target.empty()) {
    const support::IoResult<common::TargetOccupant> occupant =
        common::target_occupant(pending->document_path(), target);
    if (!occupant.ok()) return HandlerFailure::of_io_error(occupant.error());
  }
  common::PendingSave taken = std::move(*std::exchange(pending, std::nullopt));
  if (auto* pdf = std::get_if<common::PendingSave::Pdf>(&taken.result))
    return handlers.save_pdf(std::move(*pdf), target);
  return handlers.save_image(std::move(std::get<common::PendingSave::Image>(taken.result)), target);
}

bool serve_save(ServerState& state, const Handlers& handlers, numbrell::RequestWrapper& request,
                Reply& reply) {
  answer(reply, save(state.pending, handlers, request.save()), &Reply::mutable_save);
  return true;
}

bool serve_get_undo_dir(ServerState&, const Handlers&, numbrell::RequestWrapper&, Reply& reply) {
  const support::IoResult<std::filesystem::path> folder = common::undo_dir();
  if (!folder.ok()) {
    tell_failure(reply, Refusal(Refusal::Kind::Internal));
    return true;
  }
  reply.mutable_undo_dir()->set_allocated_undo_dir(
      protocol::os_string_box_from_path(folder.value()).release());
  return true;
}

bool serve_initialize_fonts(ServerState& state, const Handlers& handlers,
                            numbrell::RequestWrapper& request, Reply&) {
  numbrell::InitializeFontsRequest fonts;
  if (request.has_initialize_fonts()) fonts = std::move(*request.mutable_initialize_fonts());
  state.fonts = handlers.initialize_fonts(std::move(fonts));
  return false;
}

struct RouteEntry {
  std::string_view uri;
  bool keeps_pending;  // "/nbl/save" takes the pending save itself; all others discard it first
  Route serve;
};

constexpr RouteEntry kRoutes[] = {
    {"/nbl/countpages", false, serve_count_pages},
    {"/nbl/undo", false, serve_undo},
    {"/nbl/stamp", false, serve_stamp},
    {"/nbl/save", true, serve_save},
    {"/nbl/get_undo_dir", false, serve_get_undo_dir},
    {"/nbl/initialize_fonts", false, serve_initialize_fonts},
};

}  // namespace

std::optional<std::string> handle_message(ServerState& state, const Handlers& handlers,
                                          std::string body) {
  numbrell::RequestWrapper request;
  if (!request.ParseFromString(body)) {
    const std::string explanation = undecodable_explanation(body);
    support::log_warn(kLogTarget, "{}", explanation);
    Reply reply;
    tell_failure(reply, Refusal(Refusal::Kind::BadRequest, explanation));
    return encode(reply);
  }
  body = {};
  if (support::log_enabled(support::LogLevel::Trace))
    support::log_trace(kLogTarget, "Received message {}", message_text(request));
  return dispatch(state, handlers, std::move(request));
}

std::optional<std::string> dispatch(ServerState& state, const Handlers& handlers,
                                    numbrell::RequestWrapper request) {
  Reply reply;
  reply.set_request_id(request.id());
  for (const RouteEntry& route : kRoutes) {
    if (request.uri() != route.uri) continue;
    if (auto refusal = path_refusal(request)) {
      tell_failure(reply, Refusal(Refusal::Kind::BadRequest, std::move(*refusal)));
      return encode(reply);
    }
    if (!route.keeps_pending) state.pending.reset();
    if (!route.serve(state, handlers, request, reply)) return std::nullopt;
    return encode(reply);
  }
  // An unknown uri leaves the pending save alone.
  tell_failure(reply, Refusal(Refusal::Kind::NoSuchUri, request.uri()));
  return encode(reply);
}

}  // namespace pagemill::server
