// What a step that may be refused hands back: its value, or the one line that says why it was
// refused. Every loader, reader and check returns one, so a reason travels up unchanged to the
// program that prints it ("PROGRAM: FILE: reason").
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace base {

// A refusal on its way into a Result: `return base::refuse("the logo is wider than 640 pixels");`
struct Refusal {
  std::string reason;  // one printable line, without the file's name and without a full stop
};

inline Refusal refuse(std::string reason) { return Refusal{std::move(reason)}; }

// The value of a step that went through, or the reason it was refused: never both, never neither.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Refusal refusal) : reason_(std::move(refusal.reason)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Only when refused: the one-line reason.
  const std::string& reason() const { return reason_; }

 private:
  std::optional<T> value_;
  std::string reason_;
};

// A step with nothing to hand back but whether it went through.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Refusal refusal) : refused_(true), reason_(std::move(refusal.reason)) {}

  bool ok() const { return !refused_; }
  explicit operator bool() const { return ok(); }
  const std::string& reason() const { return reason_; }

 private:
  bool refused_ = false;
  std::string reason_;
};

using Status = Result<void>;

}  // namespace base
