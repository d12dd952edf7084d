/*
 * Cuts paths as plain text, without asking the file system. One search for the last separator
 * serves directoryPart and filePart, whose results joined give the whole path back. The export and
 * settings paths join a folder to baseName's result and a new extension.
 */
#include "paths.h"

namespace quorvel {

namespace {

size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

}  // namespace

std::string directoryPart(std::string_view path) {
  size_t at = lastSeparator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string filePart(std::string_view path) {
  size_t at = lastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string baseName(std::string_view path) {
  std::string name = filePart(path);
  // The first character is never taken for the extension's dot.
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == ' ') break;
    if (name[i] == '.') {
      // In "trip.2024.csv" the dot found is at 9, so "trip.2024" stays; in "log." it is the last
      // character, so nothing is cut and the scan still ends.
      if (i + 1 < name.size()) name.resize(i);
      break;
    }
  }
  return name;
}

std::string exportPathFor(std::string_view logPath) {
  return directoryPart(logPath) + baseName(logPath) + ".dif";
}

std::string exportPathIn(std::string_view folder, std::string_view logPath) {
  if (folder.empty()) return exportPathFor(logPath);
  std::string path(folder);
  // back() needs a character: the return above has dealt with an empty folder.
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path + baseName(logPath) + ".dif";
}

std::string settingsPathFor(std::string_view programPath) {
  return directoryPart(programPath) + baseName(programPath) + ".ini";
}

std::string printablePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  forEachPrintablePiece(path, [&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace quorvel
