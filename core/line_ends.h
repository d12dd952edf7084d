// The bytes that end a log's lines, for the reader and the line counter alike: CR, LF (one
// line end with a CR just before it) and NUL.
#pragma once

namespace quorvel {

inline constexpr unsigned char kCarriageReturn = 0x0D;
inline constexpr unsigned char kLineFeed = 0x0A;

// Whether c ends a line.
inline constexpr bool isLineEnd(char c) {
  return c == static_cast<char>(kCarriageReturn) || c == static_cast<char>(kLineFeed) || c == '\0';
}

// Just past the line end at lineEnd: an LF right after a CR (before end) belongs to it.
inline const char* afterLineEnd(const char* lineEnd, const char* end) {
  return lineEnd + (*lineEnd == static_cast<char>(kCarriageReturn) && lineEnd + 1 < end &&
                            lineEnd[1] == static_cast<char>(kLineFeed)
                        ? 2
                        : 1);
}

}  // namespace quorvel
