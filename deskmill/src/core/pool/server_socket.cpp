/*
 * Chooses a fresh socket path with a random name, trying the program's pipe folder first and the
 * short fallback folder second. Each candidate must fit the socket address length and have a
 * private parent folder. When both fail, the user's message gives both reasons.
 */
#include "deskmill/src/core/pool/server_socket.h"

#include <optional>

#include "deskmill/src/core/app/exceptions.h"
#include "platform/src/pipe.h"
#include "support/src/log.h"
#include "support/src/random_text.h"

namespace deskmill {
namespace {

constexpr std::string_view kServerSocketTarget = "deskmill::server_socket";
constexpr std::size_t kRandomLength = 12;

// Why the folder cannot hold the socket; none when it can.
std::optional<std::string> Unfit(const std::filesystem::path& socket) {
  // The message counts only the folder's characters: with the name part "/Numbrell-" plus 12
  // characters, that part is 22 long, so a limit of 100 lets at most 78 folder characters fit.
  if (socket.native().size() > platform::kLongestPipePath)
    return "its path is " + std::to_string(socket.parent_path().native().size()) + " characters long; at most " +
           std::to_string(platform::kLongestPipePath - (socket.native().size() - socket.parent_path().native().size())) +
           " fit";
  // Only a path that fits gets its folder created or made private.
  const support::IoResult<void> made = platform::ensure_private_folder(socket.parent_path());
  if (!made.ok()) return made.error().message;
  return std::nullopt;
}

}  // namespace

std::filesystem::path NewServerSocketPath(const std::filesystem::path& folder, const std::filesystem::path& fallback) {
  // One random name serves both folders.
  const std::string name = "Numbrell-" + support::random_lowercase_alnum(kRandomLength);
  const std::optional<std::string> unfit = Unfit(folder / name);
  if (!unfit) return folder / name;
  const std::optional<std::string> fallback_unfit = Unfit(fallback / name);
  if (!fallback_unfit) {
    support::log_warn(kServerSocketTarget, "the servers' sockets go to {}: {} cannot hold them ({})", fallback.string(),
                      folder.string(), *unfit);
    return fallback / name;
  }
  throw WhatException("The stamping servers cannot be started: no folder can hold their connections. " +
                      folder.string() + " cannot (" + *unfit + "), nor can " + fallback.string() + " (" +
                      *fallback_unfit + "). Set XDG_RUNTIME_DIR to a short folder of your own, then start "
                      "Numbrell again.");
}

std::filesystem::path NewServerSocketPath() {
  return NewServerSocketPath(platform::default_pipe_folder(), platform::short_pipe_folder());
}

}  // namespace deskmill
