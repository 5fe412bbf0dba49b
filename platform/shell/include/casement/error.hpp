// The one error type of Casement and its plug-ins: a small code and a readable message.
#pragma once

#include <expected>
#include <string>

namespace casement {

enum class ErrorCode {
  invalid_argument,  // a caller handed in something malformed
  not_found,         // a command, asset or setting that does not exist
  not_allowed,       // refused by the permission tables or a scope
  plugin_settings,   // a plug-in refused its configuration
  io,                // the operating system failed a request
  network,           // a transfer failed
  internal,
};

struct Error {
  ErrorCode code = ErrorCode::internal;
  std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorCode code, std::string message) {
  return std::unexpected(Error{code, std::move(message)});
}

}  // namespace casement
