// The words core gives its failures, each in one place: the front ends build their sentences
// around them ("The log PATH could not be read: not enough memory"), and nothing in core or
// beyond it looks for them inside a message.
#pragma once

namespace quorvel {

// Memory ran out: an allocation failed, or a length no container can hold was asked for.
inline constexpr char kNotEnoughMemory[] = "not enough memory";
// A log that changed under every reading of it (kReadAttempts readings) is not converted.
inline constexpr char kLogChanged[] = "the log changed while it was read";
// A conversion asked to stop (the window closed meanwhile) ended without its export.
inline constexpr char kStopped[] = "the conversion was stopped";
// What a caller's callback threw, or anything else no step expects.
inline constexpr char kUnexpectedError[] = "an unexpected error";
// No thread could be had: the system's limit on threads or on their stacks.
inline constexpr char kNoThread[] = "no thread could be started";

}  // namespace quorvel
