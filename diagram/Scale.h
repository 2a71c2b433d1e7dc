// Zelvanto — enlarging a finished diagram for screens and prints that need
// more than its native size.
#pragma once

#include <QImage>

inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 8;

// Each source pixel becomes exactly factor × factor pixels of the same colour:
// no smoothing, so the diagram's hard edges and palette survive and the PNG
// stays small. The result has the source's format when it is ARGB32 or RGB32
// (what ComposeDiagram produces); anything else is brought to one of them
// first. A factor of 1 returns the image as it is; a factor outside
// [kMinScale, kMaxScale] gives a null image.
QImage ScaleByReplication(const QImage& image, int factor);
