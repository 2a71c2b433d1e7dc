// Zelvanto — writing a finished diagram as PNG bytes.
#include "diagram/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

// The format pixels are held in: 32 bits, ARGB32 when there is alpha.
QImage::Format WorkingFormat(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

class Crc32 {
public:
    Crc32()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            m_table[n] = c;
        }
    }
    uint32_t operator()(const char* data, size_t size) const
    {
        uint32_t c = 0xffffffffu;
        for (size_t i = 0; i < size; ++i)
            c = m_table[(c ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (c >> 8);
        return c ^ 0xffffffffu;
    }

private:
    std::array<uint32_t, 256> m_table{};
};

void AppendBigEndian(QByteArray& out, uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

void AppendChunk(QByteArray& out, const char type[4], const QByteArray& data)
{
    static const Crc32 crc;
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    AppendBigEndian(out, crc(out.constData() + start, static_cast<size_t>(out.size() - start)));
}

// The distinct colours of an opaque image, up to 256, and every pixel's index
// into them, in first-seen order. False when there are more than 256.
bool BuildPalette(const QImage& image, std::vector<QRgb>& colours, std::vector<uint8_t>& indices)
{
    // Open addressing with room for twice the palette keeps probes short;
    // a diagram is mostly runs of one colour, so the last hit is tried first.
    constexpr size_t kSlots = 512;
    std::array<QRgb, kSlots> keys{};
    std::array<int16_t, kSlots> values;
    values.fill(-1);
    colours.clear();
    indices.resize(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    size_t at = 0;
    QRgb last = 0;
    uint8_t lastIndex = 0;
    bool haveLast = false;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb colour = line[x] | 0xff000000u;
            if (!haveLast || colour != last) {
                size_t slot = (colour * 2654435761u) >> 23; // top 9 bits
                while (values[slot] >= 0 && keys[slot] != colour)
                    slot = (slot + 1) % kSlots;
                if (values[slot] < 0) {
                    if (colours.size() == 256)
                        return false;
                    keys[slot] = colour;
                    values[slot] = static_cast<int16_t>(colours.size());
                    colours.push_back(colour);
                }
                last = colour;
                lastIndex = static_cast<uint8_t>(values[slot]);
                haveLast = true;
            }
            indices[at++] = lastIndex;
        }
    }
    return true;
}

// The smallest PNG bit depth (1, 2, 4 or 8) at which every one of these grey
// levels is exact, or 0 when one of the colours is not grey.
int GreyDepth(const std::vector<QRgb>& colours)
{
    int depth = 1;
    for (QRgb c : colours) {
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return 0;
        while (depth < 8 && qRed(c) % (255 / ((1 << depth) - 1)) != 0)
            depth *= 2;
    }
    return depth;
}

int PaletteDepth(size_t count) { return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8; }

// A zlib stream of raw, at the strongest level, with zlib's working memory
// sized to the data. qCompress uses zlib's defaults: a 32 KiB window and a
// 32 Ki-entry hash, about 256 KiB that are allocated and first touched for
// every diagram, which costs ten times what compressing its few kilobytes
// does. A window that still reaches back over the whole of raw finds every
// match the default one finds, and a symbol buffer larger than raw keeps it
// to one block as the default does; so the deflated data is the same size,
// only the header's window field differs. Larger data gets the defaults.
QByteArray Deflate(const QByteArray& raw)
{
    const auto size = static_cast<size_t>(raw.size());
    // zlib keeps 262 bytes of lookahead out of the reachable distance.
    int windowBits = 9;
    while (windowBits < 15 && (size_t(1) << windowBits) - 262 < size)
        ++windowBits;
    // Symbols are buffered 2^(memLevel + 6) at a time before a block ends;
    // one level more than that needs gives the hash 2^(memLevel + 7) slots,
    // four or more a byte, which keeps level 9's match search from walking
    // chains of colliding entries (a fifth faster on a diagram).
    int memLevel = 1;
    while (memLevel < 8 && (size_t(1) << (memLevel + 6)) <= size)
        ++memLevel;
    memLevel = std::min(memLevel + 1, 8);

    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(size))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // deflateBound is enough for one call to finish the stream.
    const int status = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

// A diagram usually has only a handful of colours, and Qt writes every
// indexed image at 8 bits a pixel; for the few-colour case that makes files a
// quarter to a half larger than they need be. So an opaque picture of at most
// 256 colours is written here, exactly indexed, at the lowest bit depth that
// holds its colours, as greyscale when its colours are greys the depth
// represents exactly (no palette chunk needed), otherwise with a palette.
// Every row uses filter type 0: for palette and sub-byte pixels the
// prediction filters only hide the repeats that deflate finds.
QByteArray EncodeIndexedPng(const QImage& image, const std::vector<QRgb>& colours, const std::vector<uint8_t>& indices)
{
    const int width = image.width();
    const int height = image.height();
    const int paletteDepth = PaletteDepth(colours.size());
    const int greyDepth = GreyDepth(colours);
    const bool grey = greyDepth != 0 && greyDepth <= paletteDepth;
    const int depth = grey ? greyDepth : paletteDepth;

    // What each palette index is written as: itself, or its grey level.
    std::array<uint8_t, 256> sample{};
    for (size_t i = 0; i < colours.size(); ++i)
        sample[i] =
            grey ? static_cast<uint8_t>(qRed(colours[i]) / (255 / ((1 << depth) - 1))) : static_cast<uint8_t>(i);

    const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(depth) + 7) / 8;
    QByteArray raw(static_cast<qsizetype>((rowBytes + 1) * static_cast<size_t>(height)), '\0');
    auto* out = reinterpret_cast<uint8_t*>(raw.data());
    const uint8_t* in = indices.data();
    for (int y = 0; y < height; ++y) {
        *out++ = 0; // filter type: none
        if (depth == 8) {
            for (int x = 0; x < width; ++x)
                out[x] = sample[in[x]];
        } else {
            // Leftmost pixel in the high bits; a last byte that the row does
            // not fill is padded with zero bits.
            const int perByte = 8 / depth;
            int x = 0;
            for (size_t b = 0; b < rowBytes; ++b) {
                unsigned byte = 0;
                for (int k = 0; k < perByte; ++k, ++x)
                    byte = (byte << depth) | (x < width ? sample[in[x]] : 0u);
                out[b] = static_cast<uint8_t>(byte);
            }
        }
        out += rowBytes;
        in += width;
    }

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendBigEndian(header, static_cast<uint32_t>(width));
    AppendBigEndian(header, static_cast<uint32_t>(height));
    header.append(static_cast<char>(depth));
    header.append(static_cast<char>(grey ? 0 : 3)); // colour type: grey or palette
    header.append(3, '\0'); // deflate, adaptive filtering method, no interlace
    AppendChunk(png, "IHDR", header);
    if (!grey) {
        QByteArray palette;
        for (QRgb c : colours) {
            palette.append(static_cast<char>(qRed(c)));
            palette.append(static_cast<char>(qGreen(c)));
            palette.append(static_cast<char>(qBlue(c)));
        }
        AppendChunk(png, "PLTE", palette);
    }
    const QByteArray compressed = Deflate(raw);
    if (compressed.isEmpty())
        return {};
    AppendChunk(png, "IDAT", compressed);
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

QByteArray EncodePng(const QImage& image)
{
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel()) {
        const QImage opaque =
            image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
        std::vector<QRgb> colours;
        std::vector<uint8_t> indices;
        if (BuildPalette(opaque, colours, indices)) {
            // Empty only when zlib could not get its memory; Qt's writer
            // below may still manage.
            QByteArray png = EncodeIndexedPng(opaque, colours, indices);
            if (!png.isEmpty())
                return png;
        }
    }
    // Many colours, or an alpha channel: 8 bits a channel, RGB or RGBA as
    // the image has alpha or not, through Qt's writer, which picks a filter
    // for each row. A fresh image over the same pixels carries none of the
    // source's text chunks or colour space: the pixels were copied raw from
    // pictures that may each have had their own, so none of them describes
    // the result. Quality 0 asks for the strongest deflate level.
    const QImage::Format format = WorkingFormat(image);
    const QImage converted = image.format() == format ? image : image.convertToFormat(format);
    const QImage bare(converted.constBits(), converted.width(), converted.height(), converted.bytesPerLine(),
                      converted.format());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);
    if (!writer.write(bare))
        return {};
    return png;
}
