// A colour in words, for a screen reader: the nearest of the common colour names.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

// The name of the common colour nearest to color (0x00BBGGRR), from X11's list of plain names
// ("magenta" for red 219, green 0, blue 220), measured as the eye sees differences (red and
// blue weighed by how red the two colours are, green most).
std::string nearestColourName(int32_t color);

}  // namespace quorvel
