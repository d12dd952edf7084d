/*
 * Makes one entry per argument, in order and unchanged; wildcards are not expanded here.
 */
#include "log_patterns.h"

namespace quorvel {

std::vector<NamedLog> expandLogPatterns(const std::vector<std::string>& arguments) {
  std::vector<NamedLog> logs;
  for (const std::string& argument : arguments) logs.push_back({argument, {}});
  return logs;
}

}  // namespace quorvel
