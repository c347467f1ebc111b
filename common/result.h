// A result or the reason there is none, in one value that may not be
// ignored, as Abseil's StatusOr is: the one way chronex's and chroncfg's
// operations that can fail hand back what they made or why they could not.
//
// The reason is words for a message ("a FIFO, not a regular file") and,
// when a system call failed, its errno, for a caller that tells one failure
// from another (a missing file from one that cannot be read). Status is the
// result of a step that makes nothing.
#ifndef CHRONEX_COMMON_RESULT_H_
#define CHRONEX_COMMON_RESULT_H_

#include <string>
#include <utility>
#include <variant>

namespace chronex {

struct Failure {
  std::string why;  // in words, for a message
  int error = 0;    // the errno of a failed system call; 0 for none
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(runtime/explicit)
  Result(Failure failure)                                                // NOLINT(runtime/explicit)
      : state_(std::in_place_index<1>, std::move(failure)) {}

  [[nodiscard]] bool ok() const { return state_.index() == 0; }

  // The value; only when ok().
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The reason; only when not ok().
  [[nodiscard]] const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

using Status = Result<std::monostate>;

[[nodiscard]] inline Status ok_status() { return std::monostate{}; }

}  // namespace chronex

#endif  // CHRONEX_COMMON_RESULT_H_
