/*
 * Cuts a log's header line into channel names by searching from the left for the separator between
 * fields, and counts a text's occurrences by a similar scan.
 */
#include "log_header.h"

namespace quorvel {

namespace {

std::string_view nthField(std::string_view line, int n, std::string_view separator) {
  size_t begin = 0;
  for (int field = 1; field < n; ++field) {
    size_t at = line.find(separator, begin);
    if (at == std::string_view::npos) return {};
    begin = at + separator.size();
  }
  size_t at = line.find(separator, begin);
  return line.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
}

}  // namespace

void nameChannelsFromHeader(const LogData& log, ChannelTable& channelTable) {
  // Channel n takes field n + 1, as field 1 is the time column; entry 0 keeps its name.
  for (int n = 1; n <= lastChannel(log.fieldCount); ++n)
    channelTable[n].name = headerFieldName(log.headerLine, n + 1);
}

size_t countOccurrences(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++count;
  return count;
}

std::string headerFieldName(std::string_view headerLine, int n) {
  std::string_view field = nthField(headerLine, n, "\",\"");
  // In "T","A" the separator leaves "T and A" as the fields, so this trim removes the outer
  // quotes; a field of quotes alone gives an empty name.
  size_t first = field.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  size_t last = field.find_last_not_of('"');
  return std::string(field.substr(first, last - first + 1));
}

}  // namespace quorvel
