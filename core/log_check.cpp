#include "log_check.h"

namespace quorvel {

namespace {

bool beginsWithUtf16Mark(std::string_view start) {
  return start.size() >= 2 &&
         ((start[0] == '\xFF' && start[1] == '\xFE') || (start[0] == '\xFE' && start[1] == '\xFF'));
}

// Whether a line of start that ends within it begins with "Time,": the header as a
// spreadsheet saves it, its double quotes gone.
bool hasUnquotedHeader(std::string_view start) {
  constexpr std::string_view kUnquoted = "Time,";
  size_t line = 0;
  while (line < start.size()) {
    const size_t end = start.find_first_of("\r\n", line);
    if (end == std::string_view::npos) break;  // cut off, or the file's last line
    if (start.substr(line, end - line).substr(0, kUnquoted.size()) == kUnquoted) return true;
    line = end + 1;
  }
  return false;
}

}  // namespace

std::string notALogReason(const LogData& header, std::string_view start) {
  if (beginsWithUtf16Mark(start)) return kUtf16Text;
  if (!header.headerFound) {
    std::string words = kNoHeaderLine;
    if (hasUnquotedHeader(start))
      words += kResavedBySpreadsheet;
    else if (start.substr(0, 4) == "\xEF\xBB\xBF\"")
      words += kHiddenByUtf8Mark;
    return words;
  }
  if (header.fieldCount < 2) return kNoChannelNamed;
  return {};
}

}  // namespace quorvel
