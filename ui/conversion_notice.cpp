#include "conversion_notice.h"

#include <set>

#include "paths.h"

namespace quorvel {
namespace {

// The folder an export is written in (beside its log), without the last separator; "." for a
// log named without a folder.
std::string folderOf(const std::string& log) {
  std::string folder = directoryPart(log);
  if (folder.size() > 1) folder.pop_back();
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

ConversionNotice conversionNotice(const ConvertReport& report) {
  ConversionNotice notice;
  if (!report.made) return notice;
  const size_t written = report.written.size();
  const size_t logs = written + report.left.size();
  if (report.left.empty()) {
    notice.summary =
        written == 1 ? "1 export written" : std::to_string(written) + " exports written";
    std::set<std::string> folders;
    for (const std::string& log : report.written) folders.insert(folderOf(log));
    if (written == 1)
      notice.body = printablePath(filePart(exportPathFor(report.written.front()))) + " in " +
                    printablePath(*folders.begin());
    else if (folders.size() == 1)
      notice.body = "in " + printablePath(*folders.begin());
    else
      notice.body = "in " + std::to_string(folders.size()) + " folders";
    return notice;
  }
  notice.summary =
      logs == 1 ? printablePath(filePart(report.left.front().first)) + " not converted"
                : std::to_string(written) + " of " + std::to_string(logs) + " logs converted";
  for (const auto& [log, why] : report.left) {
    if (!notice.body.empty()) notice.body += "\n";
    notice.body += printablePath(filePart(log)) + ": " + printablePath(why);
  }
  return notice;
}

}  // namespace quorvel
