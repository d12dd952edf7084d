// Path rules. "\" and "/" both separate folders, on every platform.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Whether c separates folders: "\" or "/".
inline bool isFolderSeparator(char c) { return c == '/' || c == '\\'; }

// Everything up to and including the last separator; empty when there is none.
std::string directoryPart(std::string_view path);

// Everything after the last separator; the whole path when there is none.
std::string filePart(std::string_view path);

// The file part without its extension. Scanning back from the end, a space before any "."
// keeps the name whole; otherwise the name is cut before the first "." met, unless that dot is
// the last character or the first character of the file part.
std::string baseName(std::string_view path);

// The export beside the log: its folder, its base name, ".dif".
std::string exportPathFor(std::string_view logPath);

// The export in folder (no trailing separator needed) instead: folder, "/", the log's base
// name, ".dif". An empty folder means beside the log (exportPathFor).
std::string exportPathIn(std::string_view folder, std::string_view logPath);

// The path as it can be shown on one line of a message, on a terminal or in a window, as the
// text it is: control characters (a newline in a file name, say) written as \n, \r, \t or
// \xHH, and so are the bytes of the C1 controls (U+0080 to U+009F, which some terminals obey
// as escape sequences) and of the marks that reorder text (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069: "gnp.exe" shown for "exe.png"); everything else unchanged.
std::string printablePath(std::string_view path);

// How many bytes at path[i] make one character that printablePath writes as \xHH: 1 for a
// control character below 0x20 or 0x7F, 2 or 3 for the UTF-8 of a C1 control or a reordering
// mark, 0 for a character shown as it is.
inline size_t hiddenCharacterLength(std::string_view path, size_t i) {
  const auto at = [&](size_t k) {
    return k < path.size() ? static_cast<unsigned char>(path[k]) : 0;
  };
  const unsigned b = at(i);
  if (b < 0x20 || b == 0x7F) return 1;
  if (b == 0xC2 && at(i + 1) >= 0x80 && at(i + 1) <= 0x9F) return 2;  // C1
  if (b == 0xD8 && at(i + 1) == 0x9C) return 2;                       // U+061C
  if (b == 0xE2 && at(i + 1) == 0x80 &&
      (at(i + 2) == 0x8E || at(i + 2) == 0x8F || (at(i + 2) >= 0xAA && at(i + 2) <= 0xAE)))
    return 3;  // U+200E, U+200F, U+202A to U+202E
  if (b == 0xE2 && at(i + 1) == 0x81 && at(i + 2) >= 0xA6 && at(i + 2) <= 0xA9)
    return 3;  // U+2066 to U+2069
  return 0;
}

// printablePath's text handed to out piece by piece (out(std::string_view)), in order, without
// allocating: for a message that must be shown even when memory has run out.
template <typename Out>
void forEachPrintablePiece(std::string_view path, Out&& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t plain = 0;  // start of the run of characters shown as they are
  for (size_t i = 0; i < path.size(); ++i) {
    const size_t hidden = hiddenCharacterLength(path, i);
    if (hidden == 0) continue;
    if (i > plain) out(path.substr(plain, i - plain));
    plain = i + hidden;
    const auto b = static_cast<unsigned char>(path[i]);
    if (b == '\n') {
      out(std::string_view("\\n"));
    } else if (b == '\r') {
      out(std::string_view("\\r"));
    } else if (b == '\t') {
      out(std::string_view("\\t"));
    } else {
      for (size_t k = i; k < plain; ++k) {
        const auto byte = static_cast<unsigned char>(path[k]);
        const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        out(std::string_view(escape, 4));
      }
    }
    i = plain - 1;
  }
  if (path.size() > plain) out(path.substr(plain));
}

// The settings file beside the program, named after it: its folder, its base name, ".ini".
std::string settingsPathFor(std::string_view programPath);

}  // namespace quorvel
