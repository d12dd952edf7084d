// A colour in words (colour_name.h).
#include "colour_name.h"

#include "colour_names.h"

namespace quorvel {

std::string nearestColourName(int32_t color) {
  const auto bgr = static_cast<uint32_t>(color);
  const int red = static_cast<int>(bgr & 0xFF), green = static_cast<int>((bgr >> 8) & 0xFF),
            blue = static_cast<int>((bgr >> 16) & 0xFF);
  const char* nearest = "";
  long best = -1;
  for (const NamedColour& named : kNamedColours) {
    // The "redmean" distance: a cheap, well-known stand-in for how different two colours look.
    const long meanRed = (red + named.red) / 2;
    const long dr = red - named.red, dg = green - named.green, db = blue - named.blue;
    const long distance =
        ((512 + meanRed) * dr * dr >> 8) + 4 * dg * dg + ((767 - meanRed) * db * db >> 8);
    if (best < 0 || distance < best) {
      best = distance;
      nearest = named.name;
    }
  }
  return nearest;
}

}  // namespace quorvel
