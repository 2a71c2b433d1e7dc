// Zelvanto — writing a finished diagram as PNG bytes, through libpng.
#include "diagram/PngEncoder.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

namespace zelvanto {

namespace {

// The format pixels are held in: 32 bits, ARGB32 when there is alpha.
QImage::Format WorkingFormat(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// The distinct pixel values of an image, and every pixel's index into them.
struct Palette {
    std::vector<QRgb> colours;
    std::vector<uint8_t> indices;
};

// The image's palette, up to 256 values in first-seen order; nothing when
// there are more. Alpha counts: the same colour at two alphas is two
// entries.
std::optional<Palette> BuildPalette(const QImage& image)
{
    Palette palette;
    std::vector<QRgb>& colours = palette.colours;
    std::vector<uint8_t>& indices = palette.indices;
    // Open addressing with room for twice the palette keeps probes short.
    constexpr size_t kSlots = 512;
    std::array<QRgb, kSlots> keys{};
    std::array<int16_t, kSlots> values;
    values.fill(-1);
    indices.resize(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    // Opaque pixels' unused top byte reads as full alpha.
    const QRgb opaque = image.format() == QImage::Format_RGB32 ? 0xff000000u : 0;
    uint8_t* at = indices.data();
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width;) {
            const QRgb colour = line[x] | opaque;
            size_t slot = (colour * 2654435761u) >> 23; // top 9 bits
            while (values[slot] >= 0 && keys[slot] != colour)
                slot = (slot + 1) % kSlots;
            if (values[slot] < 0) {
                if (colours.size() == 256)
                    return std::nullopt;
                keys[slot] = colour;
                values[slot] = static_cast<int16_t>(colours.size());
                colours.push_back(colour);
            }
            // A diagram is mostly runs of one colour: the run is looked up once.
            int end = x + 1;
            while (end < width && (line[end] | opaque) == colour)
                ++end;
            std::memset(at, values[slot], static_cast<size_t>(end - x));
            at += end - x;
            x = end;
        }
    }
    return palette;
}

// The smallest PNG bit depth (1, 2, 4 or 8) at which every one of these
// opaque grey levels is exact, or 0 when one of them is not an opaque grey.
int GreyDepth(const std::vector<QRgb>& colours)
{
    int depth = 1;
    for (QRgb c : colours) {
        if (qAlpha(c) != 255 || qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return 0;
        while (depth < 8 && qRed(c) % (255 / ((1 << depth) - 1)) != 0)
            depth *= 2;
    }
    return depth;
}

int PaletteDepth(size_t count) { return count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8; }

// Where libpng's output goes: appended to bytes in memory. A failed
// allocation becomes libpng's own error, which unwinds through its longjmp
// and frees what it holds; an exception must not cross libpng's C frames.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    if (!appended)
        png_error(png, "out of memory");
}

void NoFlush(png_structp) { }

// libpng reports errors by longjmp; WriteChunks() keeps nothing that needs a
// destructor between its setjmp and the calls that may jump.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) { }

// One way of writing a picture's pixels: the PNG colour type and depth, the
// palette for colour type 3, and the samples one byte a pixel for the
// indexed and grey forms (the 32-bit forms read the image's own rows).
struct Form {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas; // its tRNS: the leading entries' alpha
    std::vector<uint8_t> samples;
    const QImage* image = nullptr;
};

// The lowest exact form of the picture: grey or palette at the smallest bit
// depth that holds its values (grey preferred at equal depth, as it needs no
// palette chunk), a palette with tRNS when its alpha takes a few values, and
// 8-bit RGB or RGBA otherwise. Every stored bit of every pixel survives,
// the colour bits of transparent pixels included.
Form ChooseForm(const QImage& image)
{
    Form form;
    const std::optional<Palette> palette = BuildPalette(image);
    if (!palette) {
        form.colourType = image.format() == QImage::Format_ARGB32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        form.image = &image;
        return form;
    }
    const std::vector<QRgb>& colours = palette->colours;
    const std::vector<uint8_t>& indices = palette->indices;
    const int paletteDepth = PaletteDepth(colours.size());
    const int greyDepth = GreyDepth(colours);
    if (greyDepth != 0 && greyDepth <= paletteDepth) {
        form.colourType = PNG_COLOR_TYPE_GRAY;
        form.depth = greyDepth;
        const int step = 255 / ((1 << greyDepth) - 1);
        std::array<uint8_t, 256> level{};
        for (size_t i = 0; i < colours.size(); ++i)
            level[i] = static_cast<uint8_t>(qRed(colours[i]) / step);
        form.samples.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i)
            form.samples[i] = level[indices[i]];
        return form;
    }
    // The palette's translucent entries go first, so that tRNS, which lists
    // alphas from the first entry on, stops at the last of them.
    std::vector<uint8_t> order(colours.size());
    std::array<uint8_t, 256> position{};
    size_t next = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < colours.size(); ++i)
            if ((qAlpha(colours[i]) != 255) == (pass == 0)) {
                position[i] = static_cast<uint8_t>(next);
                order[next++] = static_cast<uint8_t>(i);
            }
    form.colourType = PNG_COLOR_TYPE_PALETTE;
    form.depth = paletteDepth;
    for (const uint8_t i : order) {
        const QRgb c = colours[i];
        form.palette.push_back(
            {static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)), static_cast<png_byte>(qBlue(c))});
        if (qAlpha(c) != 255)
            form.alphas.push_back(static_cast<png_byte>(qAlpha(c)));
    }
    form.samples.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        form.samples[i] = position[indices[i]];
    return form;
}

// The form of a picture of grey bytes: grey at the smallest depth that
// holds its levels exactly, or, when some level needs all eight bits and
// there are few of them, a palette of them at a lower depth.
Form GreyForm(const QImage& image)
{
    std::array<bool, 256> seen{};
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            seen[line[x]] = true;
    }
    std::vector<QRgb> colours;
    for (int v = 0; v < 256; ++v)
        if (seen[static_cast<size_t>(v)])
            colours.push_back(qRgb(v, v, v));
    const int greyDepth = GreyDepth(colours);
    const int paletteDepth = PaletteDepth(colours.size());
    Form form;
    std::array<uint8_t, 256> sample{};
    if (greyDepth <= paletteDepth) {
        form.colourType = PNG_COLOR_TYPE_GRAY;
        form.depth = greyDepth;
        const int step = 255 / ((1 << greyDepth) - 1);
        for (int v = 0; v < 256; ++v)
            sample[static_cast<size_t>(v)] = static_cast<uint8_t>(v / step);
    } else {
        form.colourType = PNG_COLOR_TYPE_PALETTE;
        form.depth = paletteDepth;
        for (const QRgb c : colours) {
            sample[static_cast<size_t>(qRed(c))] = static_cast<uint8_t>(form.palette.size());
            form.palette.push_back(
                {static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qRed(c))});
        }
    }
    form.samples.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t* out = form.samples.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            *out++ = sample[line[x]];
    }
    return form;
}

// The largest factor k for which the picture is a smaller one with every
// pixel made k × k, as an enlarged diagram is (diagram/Scale.h); 1 for any
// other picture. Every run of equal pixels in a row, and of equal rows,
// must be a multiple of k long, so an ordinary picture is told from a
// replicated one within its first few pixels; a replicated one is read
// through once. Opaque pixels are compared by colour alone, as they are
// written.
int ReplicationFactor(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    const bool opaque = image.format() == QImage::Format_RGB32;
    const QRgb mask = opaque ? 0x00ffffffu : 0xffffffffu;
    const size_t lineBytes = static_cast<size_t>(width) * sizeof(QRgb);
    int k = std::gcd(width, height);
    // Runs along the rows that start bands of k; the first row alone
    // settles it for nearly every picture that is not replicated.
    const auto rowRuns = [&](int y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int start = 0;
        for (int x = 1; x <= width && k > 1; ++x)
            if (x == width || ((line[x] ^ line[x - 1]) & mask) != 0) {
                k = std::gcd(k, x - start);
                start = x;
            }
    };
    rowRuns(0);
    int start = 0;
    for (int y = 1; y <= height && k > 1; ++y)
        if (y == height || std::memcmp(image.constScanLine(y), image.constScanLine(y - 1), lineBytes) != 0) {
            k = std::gcd(k, y - start);
            start = y;
        }
    // Every row of a band of k is now its first; a smaller k found below
    // divides this one, so these rows cover its bands as well. Most rows
    // of an enlargement hold runs of exactly k, seen without a division.
    const int band = k;
    for (int y = band; y < height && k > 1; y += band) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        bool runsOfK = true;
        for (int x = 0; x < width && runsOfK; x += k)
            for (int i = 1; i < k; ++i)
                runsOfK = runsOfK && ((line[x + i] ^ line[x]) & mask) == 0;
        if (!runsOfK)
            rowRuns(y);
    }
    return std::max(k, 1);
}

// The picture of which image is the factor-times enlargement.
QImage Shrunk(const QImage& image, int factor)
{
    QImage source(image.width() / factor, image.height() / factor, image.format());
    if (source.isNull())
        throw std::bad_alloc();
    const int width = source.width();
    const int height = source.height();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y * factor));
        auto* out = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = in[x * factor];
    }
    return source;
}

// Packs samples of depth bits, one a byte in wide, into rowBytes bytes,
// leftmost in the high bits. The depth is a constant so that the loop
// over a byte's samples unrolls: a row of an enlarged 12-pixel diagram
// is hundreds of bytes.
template <int depth> void Pack(const uint8_t* wide, uint8_t* out, size_t rowBytes)
{
    constexpr int perByte = 8 / depth;
    for (size_t b = 0; b < rowBytes; ++b) {
        unsigned byte = 0;
        for (int k = 0; k < perByte; ++k)
            byte = (byte << depth) | wide[b * perByte + static_cast<size_t>(k)];
        out[b] = static_cast<uint8_t>(byte);
    }
}

// The rows as PNG stores them before filtering: samples packed to the bit
// depth, leftmost in the high bits, or 8-bit RGB / RGBA in that byte order.
// Each of the form's width × height pixels is repeated factor times along
// its row; the factor - 1 rows that repeat each of these are left to the
// caller.
std::vector<uint8_t> RawRows(const Form& form, int width, int height, int factor, size_t& rowBytes)
{
    const int channels = form.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
        : form.colourType == PNG_COLOR_TYPE_RGB                      ? 3
                                                                     : 1;
    rowBytes =
        (static_cast<size_t>(width) * static_cast<size_t>(factor) * static_cast<size_t>(channels * form.depth) + 7) / 8;
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(height));
    // A row of sub-byte samples, widened, and zeros to the end of its last byte.
    std::vector<uint8_t> wide(form.depth < 8 ? rowBytes * 8 / static_cast<size_t>(form.depth) : 0, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = raw.data() + rowBytes * static_cast<size_t>(y);
        if (form.image) {
            const auto* in = reinterpret_cast<const QRgb*>(form.image->constScanLine(y));
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < factor; ++k) {
                    *out++ = static_cast<uint8_t>(qRed(in[x]));
                    *out++ = static_cast<uint8_t>(qGreen(in[x]));
                    *out++ = static_cast<uint8_t>(qBlue(in[x]));
                    if (channels == 4)
                        *out++ = static_cast<uint8_t>(qAlpha(in[x]));
                }
            continue;
        }
        const uint8_t* in = form.samples.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (form.depth == 8) {
            if (factor == 1)
                std::memcpy(out, in, static_cast<size_t>(width));
            else
                for (int x = 0; x < width; ++x)
                    for (int k = 0; k < factor; ++k)
                        *out++ = in[x];
            continue;
        }
        // Samples go in from the left, each factor times, and the last
        // byte is filled out with zeros.
        if (factor == 1)
            std::memcpy(wide.data(), in, static_cast<size_t>(width));
        else
            for (size_t x = 0, at = 0; x < static_cast<size_t>(width); ++x)
                for (int k = 0; k < factor; ++k)
                    wide[at++] = in[x];
        if (form.depth == 4)
            Pack<4>(wide.data(), out, rowBytes);
        else if (form.depth == 2)
            Pack<2>(wide.data(), out, rowBytes);
        else
            Pack<1>(wide.data(), out, rowBytes);
    }
    return raw;
}

// The rows led by filter type 0: the samples as they are.
std::vector<uint8_t> Unfiltered(const std::vector<uint8_t>& raw, size_t rowBytes, size_t rows)
{
    std::vector<uint8_t> out((rowBytes + 1) * rows);
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(out.data() + (rowBytes + 1) * y + 1, raw.data() + rowBytes * y, rowBytes);
    return out;
}

// PNG's Paeth predictor: whichever of left, above and upper left is nearest
// to left + above - upper left, in that order on a tie.
inline int Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    // Masks rather than branches: on real pixels the choice is too
    // irregular to predict.
    const int takeA = -static_cast<int>((pa <= pb) & (pa <= pc));
    const int takeB = -static_cast<int>(pb <= pc) & ~takeA;
    return (a & takeA) | (b & takeB) | (c & ~(takeA | takeB));
}

// Adds the counts of n bytes' values to four tables, a byte to each in
// turn: runs of one value, common in diagrams, would otherwise make every
// count wait for the one before it.
void CountValues(const uint8_t* bytes, size_t n, std::array<std::array<uint32_t, 256>, 4>& counts)
{
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++counts[0][bytes[i]];
        ++counts[1][bytes[i + 1]];
        ++counts[2][bytes[i + 2]];
        ++counts[3][bytes[i + 3]];
    }
    for (; i < n; ++i)
        ++counts[0][bytes[i]];
}

// One row through filter type f (1 sub, 2 up, 3 average, 4 Paeth); row and
// up are preceded by bpp zeros, so the left edge needs no test.
void FilterRow(int f, const uint8_t* row, const uint8_t* up, size_t rowBytes, size_t bpp, uint8_t* out)
{
    // The bytes bpp to the left, through pointers of their own: row[i - bpp]
    // would wrap the unsigned index below zero before it is added.
    const uint8_t* left = row - bpp;
    const uint8_t* upperLeft = up - bpp;
    switch (f) {
    case 1:
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>(row[i] - left[i]);
        break;
    case 2:
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>(row[i] - up[i]);
        break;
    case 3:
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>(row[i] - ((left[i] + up[i]) >> 1));
        break;
    default:
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>(row[i] - Paeth(left[i], up[i], upperLeft[i]));
        break;
    }
}

// The counts of every value each filter makes of a row whose pixels each
// stand factor times in a row, as do those of the row above: the bytes of
// a pixel's first copy are filtered in full, and its other copies' bytes
// are known from them. Such a byte has itself to the left and its own
// copy above it, so sub and Paeth predict it exactly (Paeth's distance
// from above to upper left is 0, and a tie goes to the left), up leaves
// what it leaves of the first copy's byte and average half the way to
// it. An enlargement's filter choice thus costs the picture's own pixels,
// not their copies.
void CountRepeatedValues(const uint8_t* row, const uint8_t* up, size_t rowBytes, size_t bpp, size_t factor,
                         std::array<std::array<uint32_t, 256>, 5>& counts)
{
    const size_t run = bpp * factor;
    const uint32_t copies = static_cast<uint32_t>(factor - 1);
    const uint8_t* left = row - bpp; // as in FilterRow
    const uint8_t* upperLeft = up - bpp;
    for (size_t start = 0; start < rowBytes; start += run)
        for (size_t i = start; i < start + bpp; ++i) {
            const int x = row[i];
            const int a = left[i];
            const int b = up[i];
            const int c = upperLeft[i];
            ++counts[0][static_cast<uint8_t>(x)];
            ++counts[1][static_cast<uint8_t>(x - a)];
            ++counts[2][static_cast<uint8_t>(x - b)];
            ++counts[3][static_cast<uint8_t>(x - ((a + b) >> 1))];
            ++counts[4][static_cast<uint8_t>(x - Paeth(a, b, c))];
            counts[0][static_cast<uint8_t>(x)] += copies;
            counts[2][static_cast<uint8_t>(x - b)] += copies;
            counts[3][static_cast<uint8_t>(x - ((x + b) >> 1))] += copies;
        }
    const uint32_t predicted = static_cast<uint32_t>(rowBytes / factor) * copies;
    counts[1][0] += predicted;
    counts[4][0] += predicted;
}

// The rows each through whichever of the five filters (0 none, 1 sub, 2 up,
// 3 average, 4 Paeth) leaves its bytes the fewest bits of entropy, each led
// by its filter type; the row above the first is all zeros. Fewer distinct
// byte values, more often repeated, is what deflate's Huffman codes and
// matches live on: on flat pictures of many colours this makes files a
// quarter smaller than libpng's rule of the smallest sum of bytes read as
// signed, and true-colour ones about 1 % smaller (measured with bench/bench_encode.cpp). A row that
// repeats the one above filters to zeros through up, the least entropy
// there is. factor is how many times each pixel stands in a row (rows of
// an enlarged picture, diagram/Scale.h), 1 for any other.
std::vector<uint8_t> EntropyFiltered(const std::vector<uint8_t>& raw, size_t rowBytes, size_t rows, size_t bpp,
                                     size_t factor)
{
    std::vector<uint8_t> out((rowBytes + 1) * rows);
    // c log2 c in 1/65536ths for every count a row can hold, summed in
    // integers so that the choice is the same wherever it is made; the
    // row's entropy is rowBytes log2 rowBytes less the sum over its values.
    std::vector<uint64_t> weight(rowBytes + 1, 0);
    for (size_t c = 2; c <= rowBytes; ++c)
        weight[c] = static_cast<uint64_t>(std::llround(double(c) * std::log2(double(c)) * 65536.0));
    // The row and the one above, each behind bpp zeros, and the row
    // through each filter but none.
    std::vector<uint8_t> lines(2 * (rowBytes + bpp) + 4 * rowBytes, 0);
    uint8_t* row = lines.data() + bpp;
    uint8_t* up = row + rowBytes + bpp;
    uint8_t* through = up + rowBytes;
    std::array<std::array<uint32_t, 256>, 4> split;
    std::array<std::array<uint32_t, 256>, 5> counts;
    for (size_t y = 0; y < rows; ++y) {
        if (y > 0)
            std::memcpy(up, row, rowBytes);
        std::memcpy(row, raw.data() + rowBytes * y, rowBytes);
        if (factor > 1) {
            std::memset(counts.data(), 0, sizeof counts);
            CountRepeatedValues(row, up, rowBytes, bpp, factor, counts);
        } else {
            for (size_t f = 0; f < 5; ++f) {
                const uint8_t* filtered = f == 0 ? row : through + rowBytes * (f - 1);
                if (f > 0)
                    FilterRow(static_cast<int>(f), row, up, rowBytes, bpp, through + rowBytes * (f - 1));
                std::memset(split.data(), 0, sizeof split);
                CountValues(filtered, rowBytes, split);
                for (size_t v = 0; v < 256; ++v)
                    counts[f][v] = split[0][v] + split[1][v] + split[2][v] + split[3][v];
            }
        }
        int best = 0;
        uint64_t bestSum = 0;
        for (size_t f = 0; f < 5; ++f) {
            uint64_t sum = 0;
            for (const uint32_t n : counts[f])
                sum += weight[n];
            // The largest sum is the least entropy; on a tie the lower type.
            if (f == 0 || sum > bestSum) {
                bestSum = sum;
                best = static_cast<int>(f);
            }
        }
        uint8_t* to = out.data() + (rowBytes + 1) * y;
        to[0] = static_cast<uint8_t>(best);
        if (best == 0)
            std::memcpy(to + 1, row, rowBytes);
        else if (factor > 1)
            FilterRow(best, row, up, rowBytes, bpp, to + 1);
        else
            std::memcpy(to + 1, through + rowBytes * static_cast<size_t>(best - 1), rowBytes);
    }
    return out;
}

// The rows of an enlarged picture from its distinct ones, filtered: each
// is followed by factor - 1 rows that repeat it through up, all zeros.
std::vector<uint8_t> WithRepeats(const std::vector<uint8_t>& filtered, size_t rowBytes, size_t rows, int factor)
{
    const size_t stride = rowBytes + 1;
    const size_t repeats = static_cast<size_t>(factor);
    std::vector<uint8_t> out(stride * rows * repeats, 0);
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* band = out.data() + stride * repeats * y;
        for (size_t k = 0; k < repeats; ++k)
            if (k == 0)
                std::memcpy(band, filtered.data() + stride * y, stride);
            else
                band[stride * k] = 2;
    }
    return out;
}

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A zlib stream of data at this libdeflate level. libdeflate compresses
// diagrams three to four times as fast as zlib for the same size
// (bench/README.md), and libpng still writes every chunk. Memory that
// cannot be had throws, the compressor freed on the way out.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level)
{
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        throw std::bad_alloc();
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
    if (size == 0)
        throw std::bad_alloc(); // the bound was too small, which libdeflate promises never happens
    out.resize(size);
    return out;
}

// How hard deflate works, by what it has to search: the picture's bytes,
// so its pixels and the bits a pixel takes, which few colours make few.
// Levels 10 to 12, libdeflate's optimal parsing, are not used: on
// diagrams they take 2 to 15 times level 9's time for at most 6 % (level 10
// alone adds half again to the whole cost of a bundled-set diagram in a
// batch).
//   * Up to 32 KiB (a diagram of 12-pixel pieces in a few colours, and
//     its sheet): level 9, a few tenths of a millisecond at most.
//   * Beyond 2 MiB (a 1000 × 1100 true-colour picture): level 4, since the
//     last few per cent would cost several times the time.
//   * An enlarged picture, whose rows deflate reads in full, repeats and
//     all (enlargedBytes): level 7 up to 128 KiB, else 6. Rows of runs of
//     k equal pixels and rows of zeros are matched at once at any level,
//     but the deeper levels keep looking for a longer match than the row
//     holds: level 8 took twice level 7's time on a 12-pixel diagram three
//     times (more than the whole of the diagram unenlarged) for 9 %, and
//     at 8 times 2.5 times level 6's for 10 %.
//   * Samples packed several to a byte (a drawn diagram in sixteen greys):
//     level 9, which on an 800-pixel one finds 7 % over level 8 for 1.4
//     times its time, a few milliseconds: rows of packed greys are half the
//     bytes of 8-bit ones and deflate through them twice as fast.
//   * Otherwise by how far a fast trial shrank the rows: level 9 past 16
//     times (flat colour with text and piece pictures, where its deeper
//     search still finds 4 %), level 8 past 8 times, and level 6 for
//     pictures of many colours and fine detail, where deeper searches find
//     1 or 2 %.
// (Measured with bench/bench_encode.cpp and bench/effort.sh.)
int CompressionLevel(size_t contentBytes, size_t enlargedBytes, double trialRatio, bool packed)
{
    if (enlargedBytes > 2 * 1024 * 1024)
        return 4;
    if (enlargedBytes > contentBytes)
        return enlargedBytes <= 128 * 1024 ? 7 : 6;
    if (contentBytes <= 32 * 1024 || packed)
        return 9;
    return trialRatio > 16 ? 9 : trialRatio > 8 ? 8 : 6;
}

// The rows the trials look at: all of a small picture, and of a tall one
// bands of rows spread over its height, each band long enough for the
// filter that looks at the row above to show what it does.
std::vector<uint8_t> SampleRows(const std::vector<uint8_t>& raw, size_t rowBytes, int height, int& sampleHeight)
{
    constexpr int kBand = 8;
    constexpr int kBands = 16;
    if (height <= kBand * kBands) {
        sampleHeight = height;
        return raw;
    }
    std::vector<uint8_t> sample;
    sample.reserve(rowBytes * kBand * kBands);
    for (int band = 0; band < kBands; ++band) {
        const size_t first = static_cast<size_t>((height - kBand) * (2 * band + 1) / (2 * kBands));
        sample.insert(sample.end(), raw.begin() + static_cast<std::ptrdiff_t>(first * rowBytes),
                      raw.begin() + static_cast<std::ptrdiff_t>((first + kBand) * rowBytes));
    }
    sampleHeight = kBand * kBands;
    return sample;
}

// Writes the chunks: signature, IHDR, PLTE and tRNS as the form has them,
// then the compressed rows as IDAT, and IEND. libpng fails here only for
// want of memory.
Expected<std::string> WriteChunks(const Form& form, int width, int height, const std::vector<uint8_t>& idat)
{
    std::string out;
    out.reserve(idat.size() + 1024);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return Result::SystemError(ENOMEM);
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return Result::SystemError(ENOMEM);
    }
    png_set_write_fn(png, &out, AppendToBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), form.depth,
                 form.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, form.palette.data(), static_cast<int>(form.palette.size()));
        if (!form.alphas.empty())
            png_set_tRNS(png, info, form.alphas.data(), static_cast<int>(form.alphas.size()), nullptr);
    }
    png_write_info(png, info);
    // The rows are compressed already, so they go in as a chunk of their
    // own; libpng frames it and sums its CRC like any other.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), idat.data(), idat.size());
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

Expected<std::string> EncodePng(const QImage& image, int enlargement)
{
    if (image.isNull() || enlargement < 1 || qint64(image.width()) * enlargement > PNG_UINT_31_MAX ||
        qint64(image.height()) * enlargement > PNG_UINT_31_MAX)
        return Result::SystemError(EINVAL);
    // A picture of grey bytes is written from its bytes, as it is: it is
    // its own palette, and the drawings made that way are never
    // enlargements of a smaller one.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QImage working;
    int inner = 1;
    if (!grey) {
        const QImage::Format format = WorkingFormat(image);
        working = image.format() == format ? image : image.convertToFormat(format);
        if (working.isNull())
            return Result::SystemError(ENOMEM);
        // An enlarged diagram holds no more than the picture it was made
        // from: its colours are counted, and its filters chosen, on that
        // picture's pixels, and deflate searches only its distinct rows.
        // The runs of the enlargement asked for are the picture's own runs
        // that many times over, so its factor is the one found in the
        // picture times that: the bytes are those of the larger picture,
        // never made.
        inner = ReplicationFactor(working);
    }
    const int factor = inner * enlargement;
    const QImage source = grey ? image : inner > 1 ? Shrunk(working, inner) : working;
    const Form form = grey ? GreyForm(image) : ChooseForm(source);
    const int rows = source.height();
    const size_t count = static_cast<size_t>(rows);
    size_t rowBytes = 0;
    const std::vector<uint8_t> raw = RawRows(form, source.width(), rows, factor, rowBytes);
    const size_t bytesPerPixel = form.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
        : form.colourType == PNG_COLOR_TYPE_RGB                              ? 3
                                                                             : 1;
    const size_t contentBytes = (rowBytes + 1) * count;
    // Prediction helps photographic pixels and hurts flat ones, where the
    // repeats deflate finds are there unfiltered. A trial on a sample of
    // rows tells which way a picture goes for a small part of the final
    // compression's cost, and the smaller wins. Palette and sub-byte grey
    // samples are indices, not intensities: predicting one from its
    // neighbours means nothing, so they are not filtered, except the 8-bit
    // indices of an enlarged picture, whose runs of equal samples predict to
    // zero. The trial runs at the fastest level, except on an enlarged
    // picture: that level's few remembered places per sequence judge runs
    // of k pixels badly, and on some true-colour pictures it picked the way
    // that made the file a sixth larger. Its result also tells how far the
    // picture compresses, which sets the level.
    const bool indexed = form.depth < 8 || form.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool mayPredict = !indexed || (factor > 1 && form.depth == 8);
    // Packed samples are compressed at one level whatever the trial says.
    const bool needRatio =
        factor == 1 && form.depth == 8 && contentBytes > 32 * 1024 && contentBytes <= 2 * 1024 * 1024;
    std::vector<uint8_t> filtered;
    double trialRatio = 0;
    if (!mayPredict && !needRatio) {
        filtered = Unfiltered(raw, rowBytes, count);
    } else {
        int sampleRows = 0;
        const std::vector<uint8_t> sample = SampleRows(raw, rowBytes, rows, sampleRows);
        const size_t sampleCount = static_cast<size_t>(sampleRows);
        const int trialLevel = factor > 1 ? 4 : 1;
        std::vector<uint8_t> plain = Unfiltered(sample, rowBytes, sampleCount);
        const size_t plainTrial = Deflate(plain, trialLevel).size();
        std::vector<uint8_t> predicted;
        size_t predictedTrial = SIZE_MAX;
        if (mayPredict) {
            predicted = EntropyFiltered(sample, rowBytes, sampleCount, bytesPerPixel, static_cast<size_t>(factor));
            predictedTrial = Deflate(predicted, trialLevel).size();
        }
        const bool predict = predictedTrial < plainTrial;
        trialRatio = double(plain.size()) / double(std::max<size_t>(1, std::min(plainTrial, predictedTrial)));
        if (sampleRows == rows)
            filtered = std::move(predict ? predicted : plain);
        else if (predict)
            filtered = EntropyFiltered(raw, rowBytes, count, bytesPerPixel, static_cast<size_t>(factor));
        else
            filtered = Unfiltered(raw, rowBytes, count);
    }
    // An enlarged picture's repeated rows go through up, as zeros, which
    // deflate takes fastest and, at the levels an enlargement is given,
    // smallest: at level 6, rows repeated as they are made 12-pixel
    // diagrams a quarter larger.
    const int level =
        CompressionLevel(contentBytes, contentBytes * static_cast<size_t>(factor), trialRatio, form.depth < 8);
    const std::vector<uint8_t> idat =
        Deflate(factor > 1 ? WithRepeats(filtered, rowBytes, count, factor) : filtered, level);
    return WriteChunks(form, image.width() * enlargement, image.height() * enlargement, idat);
}

} // namespace zelvanto
