/*
 * Recognises a file by two keys, so that differently spelled paths still match: its folder's
 * identity with its name, which works before the file exists, and its own identity, which also
 * finds it under another name. The constructor records both for the logs, wrote() adds both for
 * each finished export, and refusal() looks a path up in all four sets.
 */
#include "run_files.h"

#include <exception>

#include "failure_words.h"
#include "paths.h"

namespace quorvel {

// A bare name has no folder part, so "." is looked up instead.
bool RunFiles::placeOf(const std::string& path, Place* place) {
  std::string folder = directoryPart(path);
  place->name = filePart(path);
  return fileIdentity(folder.empty() ? "." : folder, &place->folder, nullptr);
}

RunFiles::RunFiles(const std::vector<std::string>& logs) {
  for (const std::string& log : logs) {
    Place place;
    if (placeOf(log, &place)) logPlaces_.insert(place);
    FileIdentity file;
    if (fileIdentity(log, &file, nullptr)) logFiles_.insert(file);
  }
}

std::string RunFiles::refusal(const std::string& path) const {
  // An export written earlier could not be recorded: none may be replaced unseen.
  if (forgetful_) return kNotEnoughMemory;
  Place place;
  FileIdentity file;
  const bool placed = placeOf(path, &place);
  const bool exists = fileIdentity(path, &file, nullptr);
  if ((placed && logPlaces_.count(place)) || (exists && logFiles_.count(file)))
    return "its export " + path + " is a log of this run; not overwritten";
  if ((placed && written_.count(place)) || (exists && writtenFiles_.count(file)))
    return "its export " + path + " was already written by this run from another log; " +
           "not overwritten";
  return {};
}

// Call once the export is in place, since its own identity is looked up here.
void RunFiles::wrote(const std::string& path) noexcept {
  try {
    Place place;
    if (placeOf(path, &place)) written_.insert(place);
    FileIdentity file;
    if (fileIdentity(path, &file, nullptr)) writtenFiles_.insert(file);
  } catch (const std::exception&) {
    forgetful_ = true;
  }
}

}  // namespace quorvel
