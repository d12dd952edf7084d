// What a log's header line says: the channels' names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "channel_table.h"
#include "log_data.h"

namespace quorvel {

// Names channels 1 to fieldCount - 1 of channelTable after the fields of log's header line
// (headerFieldName): what reading the header does, and what Reset does again.
void nameChannelsFromHeader(const LogData& log, ChannelTable& channelTable);

// Header field n (1-based) split at the three characters "," with the runs of double quotes at
// both ends removed: the channel name a header gives. Empty when the header has fewer fields.
std::string headerFieldName(std::string_view headerLine, int n);

// Number of non-overlapping occurrences of what in text, scanning from the left.
size_t countOccurrences(std::string_view text, std::string_view what);

}  // namespace quorvel
