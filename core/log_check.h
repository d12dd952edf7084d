// Whether a file read as a log is one: a ZT-2 log has a header line (the first line that
// begins with a double quote) naming at least one channel. A file without one is converted to
// nothing, so it is refused with words that say what it seems to be and how to mend it.
#pragma once

#include <string>
#include <string_view>

#include "log_data.h"

namespace quorvel {

// The words for what is not a log, each in one place (the front ends put the log's path
// before them).
inline constexpr char kNoHeaderLine[] =
    "no header line: not a ZT-2 log (its header is the first line that begins with a double "
    "quote)";
inline constexpr char kResavedBySpreadsheet[] =
    "; it seems to have been re-saved by a spreadsheet, which drops the header's double quotes: "
    "take the log from the device again";
inline constexpr char kHiddenByUtf8Mark[] =
    "; its first line begins with a UTF-8 byte-order mark, which hides the header: save it "
    "without one";
inline constexpr char kNoChannelNamed[] =
    "its header names no channel: not a ZT-2 log (a header's fields are separated by \",\")";
inline constexpr char kUtf16Text[] = "UTF-16 text; save it as UTF-8";

// Whether header (a log's header as read) is a log's: a header line with two fields or more.
inline bool isALog(const LogData& header) { return header.headerFound && header.fieldCount >= 2; }

// Why the file whose header was read is not a log, or empty when it is one. start: the
// file's first bytes (a few KiB are plenty: only the byte-order mark and the first lines are
// looked at). A file that begins with a UTF-16 byte-order mark is UTF-16 text (kUtf16Text),
// whatever its lines seem to be; no header line is kNoHeaderLine, followed by
// kResavedBySpreadsheet where a whole line of start begins with "Time,", or by
// kHiddenByUtf8Mark where start is a UTF-8 byte-order mark and a double quote; a header of
// one field is kNoChannelNamed.
std::string notALogReason(const LogData& header, std::string_view start);

}  // namespace quorvel
