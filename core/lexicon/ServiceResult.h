// What every call of the lexicon service gives back: one status, and the
// payload when there is one. The transports turn it into what their peer
// sees, each in one place: the window shows a failure to the user, the web
// server answers a status code.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace qrvl::lexicon {

enum class ServiceStatus {
  Done,      // served; the payload holds the answer (which may itself be "*")
  NotFound,  // no report open, no such entry, no such media file
  Failed,    // the report archive could not be read or written: Failure says why
};

template <typename T = std::monostate>
struct [[nodiscard]] ServiceResult {
  ServiceStatus Status = ServiceStatus::Done;
  T Value{};
  std::string Failure;  // when Failed: the line the user is shown

  bool Ok() const { return Status == ServiceStatus::Done; }
  bool Failed() const { return Status == ServiceStatus::Failed; }
};

template <typename T = std::monostate>
ServiceResult<T> Served(T value = {}) {
  return {ServiceStatus::Done, std::move(value), {}};
}

template <typename T = std::monostate>
ServiceResult<T> NotFound() {
  return {ServiceStatus::NotFound, {}, {}};
}

template <typename T = std::monostate>
ServiceResult<T> FailedBecause(std::string why) {
  return {ServiceStatus::Failed, {}, std::move(why)};
}

}  // namespace qrvl::lexicon
