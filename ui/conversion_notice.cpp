/*
 * Turns the report of a Convert into text for the user: a notification's summary and body, or one
 * line for the status bar. Both sum the rows of the written exports; only the notification tells
 * of logs left over and of folders. Nothing is kept between calls, and the working folder is
 * handed in, so the same arguments give the same words.
 */
#include "conversion_notice.h"

#include <set>

#include "numbers.h"
#include "paths.h"

namespace quorvel {
namespace {

// Whether path names its place in full: from the root ("/", "\\"), or a drive ("C:").
bool isFullPath(const std::string& path) {
  return (!path.empty() && isFolderSeparator(path.front())) || (path.size() > 1 && path[1] == ':');
}

// The folder of an export, in full, without the last separator: one named from the current
// folder has its folder joined to workingFolder (as it is where that cannot be had).
std::string folderOf(const std::string& exportPath, const std::string& workingFolder) {
  std::string folder = directoryPart(exportPath);
  // A lone separator stays, since the root "/" would otherwise become an empty name and be taken
  // for the working folder.
  if (folder.size() > 1) folder.pop_back();
  if (isFullPath(folder) || workingFolder.empty()) return folder.empty() ? "." : folder;
  if (folder.empty() || folder == ".") return workingFolder;
  const char separator = workingFolder.find('\\') != std::string::npos ? '\\' : '/';
  // A working folder that already ends in a separator gets no second one, and a leading "./" is
  // dropped: "./out" under "/home/ana" gives "/home/ana/out". A ".." is not resolved.
  return workingFolder +
         (isFolderSeparator(workingFolder.back()) ? "" : std::string(1, separator)) +
         (folder.rfind("./", 0) == 0 || folder.rfind(".\\", 0) == 0 ? folder.substr(2) : folder);
}

}  // namespace

ConversionNotice conversionNotice(const ConvertReport& report, const std::string& workingFolder) {
  ConversionNotice notice;
  if (!report.made) return notice;
  const size_t written = report.written.size();
  const size_t logs = written + report.left.size();
  if (report.left.empty()) {
    notice.summary =
        written == 1 ? "1 export written" : std::to_string(written) + " exports written";
    // Folders are told apart by their text alone, so two spellings of one folder count as two.
    std::set<std::string> folders;
    uint64_t rows = 0;
    for (const WrittenExport& entry : report.written) {
      folders.insert(folderOf(entry.exportPath, workingFolder));
      rows += entry.rows;
    }
    if (written == 1)
      notice.body = printablePath(filePart(report.written.front().exportPath)) + " in " +
                    printablePath(*folders.begin()) + ": " + rowsInWords(rows);
    else if (folders.size() == 1)
      notice.body = "in " + printablePath(*folders.begin()) + ": " + rowsInWords(rows) + " in all";
    else
      notice.body =
          "in " + std::to_string(folders.size()) + " folders: " + rowsInWords(rows) + " in all";
    return notice;
  }
  // Here at least one log is left over, so a single log in all means none was written and
  // left.front() is that log.
  notice.summary =
      logs == 1 ? printablePath(filePart(report.left.front().first)) + " not converted"
                : std::to_string(written) + " of " + std::to_string(logs) + " logs converted";
  for (const auto& [log, why] : report.left) {
    // The break goes before each entry but the first, so the body doesn't end in an empty line.
    if (!notice.body.empty()) notice.body += "\n";
    notice.body += printablePath(filePart(log)) + ": " + printablePath(why);
  }
  return notice;
}

std::string writtenStatus(const ConvertReport& report) {
  const size_t written = report.written.size();
  if (written == 0) return "";
  uint64_t rows = 0;
  for (const WrittenExport& entry : report.written) rows += entry.rows;
  if (written == 1)
    return "Written: " + printablePath(filePart(report.written.front().exportPath)) + ", " +
           rowsInWords(rows);
  return "Written: " + std::to_string(written) + " exports, " + rowsInWords(rows) + " in all";
}

}  // namespace quorvel
