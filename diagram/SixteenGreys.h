// Zelvanto — the sixteen greys that smooth drawing is kept to.
#pragma once

#include <cstdint>

namespace zelvanto {

// The nearest to level (0 to 255) of sixteen evenly spaced greys, 0, 17, …,
// 255. Antialiased edges in them look as smooth as in 256, at 100 % and
// enlarged, and a PNG holds them at four bits a pixel, or in a sixteenth
// of a palette.
constexpr std::uint8_t NearestOfSixteenGreys(int level) { return static_cast<std::uint8_t>((level + 8) / 17 * 17); }

} // namespace zelvanto
