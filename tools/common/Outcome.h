// What a tool's step gives back: its value, or the one line the user is shown
// for why there is none. Every tool reports its failures this way, so a
// caller cannot mistake an empty text for success or forget to look.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace qrvl::tools {

// The failure of any Outcome: converts to an Outcome<T> of every T, so a step
// passes on what failed beneath it with `return inner.Failure();`.
struct Failed {
  std::string Message;
};

inline Failed Fail(std::string message) { return Failed{std::move(message)}; }

template <typename T = void>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): `return value;`
  Outcome(Failed failed) : message_(std::move(failed.Message)) {}  // NOLINT(google-explicit-constructor)

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }

  T& Value() & {
    assert(Ok());
    return *value_;
  }
  const T& Value() const& {
    assert(Ok());
    return *value_;
  }
  T&& Value() && {
    assert(Ok());
    return std::move(*value_);
  }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }

  // The line the user sees; empty when Ok.
  const std::string& Message() const { return message_; }
  Failed Failure() const { return Failed{message_}; }

 private:
  std::optional<T> value_;
  std::string message_;
};

template <>
class [[nodiscard]] Outcome<void> {
 public:
  Outcome() = default;                                                         // done
  Outcome(Failed failed) : ok_(false), message_(std::move(failed.Message)) {}  // NOLINT(google-explicit-constructor)

  bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& Message() const { return message_; }
  Failed Failure() const { return Failed{message_}; }

 private:
  bool ok_ = true;
  std::string message_;
};

// A step done that has no value: `return Done();`.
inline Outcome<void> Done() { return {}; }

}  // namespace qrvl::tools
