// The bytes that end a log's lines, for the reader and the line counter alike: CR, LF (one
// line end with a CR just before it) and NUL.
#pragma once

namespace quorvel {

inline constexpr unsigned char kCarriageReturn = 0x0D;
inline constexpr unsigned char kLineFeed = 0x0A;

}  // namespace quorvel
