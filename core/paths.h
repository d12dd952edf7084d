// Path rules. "\" and "/" both separate folders, on every platform.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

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

// The path as it can be shown on one line of a message: control characters (a newline in a
// file name, say) written as \n, \r, \t or \xHH; everything else unchanged.
std::string printablePath(std::string_view path);

// printablePath's text handed to out piece by piece (out(std::string_view)), in order, without
// allocating: for a message that must be shown even when memory has run out.
template <typename Out>
void forEachPrintablePiece(std::string_view path, Out&& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t plain = 0;  // start of the run of characters shown as they are
  for (size_t i = 0; i < path.size(); ++i) {
    const auto b = static_cast<unsigned char>(path[i]);
    if (b >= 0x20 && b != 0x7F) continue;
    if (i > plain) out(path.substr(plain, i - plain));
    plain = i + 1;
    const char escape[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    if (b == '\n')
      out(std::string_view("\\n"));
    else if (b == '\r')
      out(std::string_view("\\r"));
    else if (b == '\t')
      out(std::string_view("\\t"));
    else
      out(std::string_view(escape, 4));
  }
  if (path.size() > plain) out(path.substr(plain));
}

// The settings file beside the program, named after it: its folder, its base name, ".ini".
std::string settingsPathFor(std::string_view programPath);

}  // namespace quorvel
