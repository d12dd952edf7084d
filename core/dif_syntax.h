// The pieces of DIF text that both the export's head (dif_export) and its data rows
// (row_format, row_pipeline) are made of: one home for each, so the two never disagree.
#pragma once

#include <string_view>

namespace quorvel {

inline constexpr std::string_view kDifLineEnd = "\r\n";
// A tuple's start: the special item -1,0 with BOT.
inline constexpr std::string_view kDifTupleStart = "-1,0\r\nBOT\r\n";
// A numeric cell: "0," + the value + kDifNumberEnd.
inline constexpr std::string_view kDifNumberStart = "0,";
inline constexpr std::string_view kDifNumberEnd = "\r\nV\r\n";
// After the last tuple: the special item -1,0 with EOD.
inline constexpr std::string_view kDifEndOfData = "-1,0\r\nEOD\r\n";

}  // namespace quorvel
