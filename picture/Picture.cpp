// Zelvanto — our picture layer over QImage.
#include "picture/Picture.h"

#include "base/SafeFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cerrno>
#include <cstring>

namespace {

// Why a picture of this size is refused, or Ok. A picture without any pixel
// is not over a limit, it is simply not a picture.
Result::Code SizeCheck(const QSize& size, const PictureLimits& limits)
{
    if (size.width() <= 0 || size.height() <= 0)
        return Result::Code::NotAPicture;
    if (size.width() > limits.maxSide || size.height() > limits.maxSide ||
        static_cast<qint64>(size.width()) * size.height() > limits.maxPixels)
        return Result::Code::TooLarge;
    return Result::Code::Ok;
}

// Qt's own ceiling on what one decode may allocate, in MiB. Eight bytes a
// pixel covers the widest format a decoder produces (16 bits per channel), so
// a picture within maxPixels always fits while a lying header cannot make the
// decoder allocate far beyond it. It catches formats that do not declare
// their size up front.
int AllocationLimitMiB(const PictureLimits& limits)
{
    const qint64 mib = limits.maxPixels > 0 ? limits.maxPixels / (qint64(1) << 17) + 1 : 1; // × 8 B / 1 MiB
    return static_cast<int>(qMin(mib, qint64(1) << 20));
}

// libpng reads some chunks (text, ICC profile) whole, into memory it takes
// from the length the chunk declares, before it finds the file shorter: a
// few hundred bytes could make it allocate gigabytes. So a PNG whose chunk
// claims more bytes than the file holds is refused before decoding; such a
// file is cut short or broken and would not decode anyway.
bool IsPng(const std::string& bytes)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

bool PngChunksFit(const std::string& bytes)
{
    if (!IsPng(bytes))
        return true;
    size_t pos = 8;
    while (pos + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        const size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | size_t(p[3]);
        if (length + 4 > bytes.size() - pos - 8) // data and CRC
            return false;
        if (std::memcmp(p + 4, "IEND", 4) == 0)
            break;
        pos += 12 + length;
    }
    return true;
}

// The format pixels are copied in: 32 bits, so that no piece loses colours
// to a board of lower depth; ARGB32 keeps a board's alpha channel.
QImage::Format WorkingFormat(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace

Result Picture::Load(const std::string& path, const PictureLimits& limits)
{
    m_image = QImage();
    std::string bytes;
    if (Result result = ReadRegularFile(path, limits.maxFileBytes, bytes); !result.ok())
        return result;
    Result result = LoadFromBytes(bytes, limits);
    if (!result.ok())
        result.SetPath(path);
    return result;
}

Result Picture::Load(const FolderHandle& folder, const std::string& name, const PictureLimits& limits)
{
    m_image = QImage();
    std::string bytes;
    if (Result result = ReadRegularFileBeneath(folder, name, limits.maxFileBytes, bytes); !result.ok())
        return result;
    Result result = LoadFromBytes(bytes, limits);
    if (!result.ok())
        result.SetPath(folder.path() + name);
    return result;
}

Result Picture::LoadFromBytes(const std::string& bytes, const PictureLimits& limits)
{
    m_image = QImage();
    if (bytes.size() > limits.maxFileBytes)
        return Result::Failure(Result::Code::TooLarge);
    if (!PngChunksFit(bytes))
        return Result::Failure(Result::Code::NotAPicture);
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return Result::SystemError(EIO);
    QImageReader reader(&buffer);
    // Left to guess, the reader asks every image-format plugin whether it
    // knows the data, loading each one (and its libraries) on first use; a
    // PNG, which is what pieces and boards nearly always are, goes straight
    // to Qt's own PNG decoder, the one that guessing ends at anyway.
    if (IsPng(bytes)) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAllocationLimit(AllocationLimitMiB(limits));
    // The size the header declares is checked before anything is decoded: a
    // few hundred bytes can claim a picture of gigabytes.
    const QSize declared = reader.size();
    if (const Result::Code refused = declared.isValid() ? SizeCheck(declared, limits) : Result::Code::Ok;
        refused != Result::Code::Ok)
        return Result::Failure(refused);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return Result::Failure(Result::Code::NotAPicture);
    // A format that declares no size, or declares one and decodes another,
    // is held to the same limits afterwards.
    if (const Result::Code refused = SizeCheck(image.size(), limits); refused != Result::Code::Ok)
        return Result::Failure(refused);
    m_image = std::move(image);
    return {};
}

// Copying follows what a bit-block copy does between device-independent
// bitmaps: every pixel of the source replaces the one beneath, whole. The
// source is first read as ARGB32 (straight, not premultiplied, so its colour
// bits are the stored ones). Onto a board with an alpha channel all four
// channels are copied, alpha included; onto an opaque board the colour bits
// are copied and the pixel stays opaque: transparency in a piece picture
// never shows the board through it, it is simply dropped.
void Picture::CopyTo(Picture& dest, int x, int y) const
{
    if (m_image.isNull() || dest.m_image.isNull())
        return;
    QImage& canvas = dest.m_image;
    const QImage::Format working = WorkingFormat(canvas);
    if (canvas.format() != working)
        canvas.convertTo(working);

    const QRect target = QRect(x, y, m_image.width(), m_image.height()).intersected(canvas.rect());
    if (target.isEmpty())
        return;
    const QImage source = m_image.format() == QImage::Format_ARGB32 || m_image.format() == QImage::Format_RGB32
        ? m_image
        : m_image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill = working == QImage::Format_RGB32 ? 0xff000000u : 0u;
    const int sx = target.x() - x;
    const int sy = target.y() - y;
    for (int row = 0; row < target.height(); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sy + row)) + sx;
        auto* to = reinterpret_cast<QRgb*>(canvas.scanLine(target.y() + row)) + target.x();
        for (int col = 0; col < target.width(); ++col)
            to[col] = from[col] | fill;
    }
}
