// Zelvanto — encoding a finished diagram as PNG.
#pragma once

#include "base/Expected.h"

#include <QImage>

#include <string>

namespace zelvanto {

// The PNG bytes of image: the smallest exact form of its pixels, compressed
// for small files at a cost that stays well inside the diagram's time
// budget. Fails with EINVAL for a null image and ENOMEM where libpng or Qt
// cannot get memory; memory the encoder's own buffers cannot get throws
// std::bad_alloc, for the caller that ran the whole job to catch.
//
// With enlargement above 1 the PNG is that of image enlarged so many times
// by whole pixels, byte for byte as if ScaleByReplication (diagram/Scale.h)
// had made the larger picture first, which is never made: the encoder
// works from the smaller one's pixels.
Expected<std::string> EncodePng(const QImage& image, int enlargement = 1);

} // namespace zelvanto
