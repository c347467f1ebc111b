// What chronex says about itself when its first argument asks for help
// ("--help", "-h") or for its version ("--version"): the answer, and nothing
// opened, dialled or written.
#ifndef CHRONEX_CLIENT_USAGE_H_
#define CHRONEX_CLIENT_USAGE_H_

#include <optional>
#include <string>

namespace chronex {

// The first arguments that ask for something else than a call; like
// "--help", they count only as the whole first argument.
inline constexpr char kCheckOption[] = "--check";
inline constexpr char kStatusOption[] = "--status";

// Whether the first argument `first` (nullptr: none given) is `option`.
[[nodiscard]] bool asks_for(const char* first, const char* option);

// The text for the first argument `first` (nullptr: none given), or nothing
// when it asks for no such thing and the call is to be made.
[[nodiscard]] std::optional<std::string> self_description(const char* first);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_USAGE_H_
