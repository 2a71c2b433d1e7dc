// Zelvanto — writing a finished diagram as PNG bytes, through libpng.
#include "diagram/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The format pixels are held in: 32 bits, ARGB32 when there is alpha.
QImage::Format WorkingFormat(const QImage& image)
{
    return image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// The distinct pixel values of an image, up to 256, and every pixel's index
// into them, in first-seen order. Alpha counts: the same colour at two
// alphas is two entries. False when there are more than 256.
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
    const bool opaque = image.format() == QImage::Format_RGB32;
    size_t at = 0;
    QRgb last = 0;
    uint8_t lastIndex = 0;
    bool haveLast = false;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb colour = opaque ? line[x] | 0xff000000u : line[x];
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

// Where libpng's output goes: appended to a byte array in memory.
void AppendToArray(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void NoFlush(png_structp) { }

// libpng reports errors by longjmp; Write() keeps nothing that needs a
// destructor between its setjmp and the calls that may jump.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) { }

// One way of writing a picture's pixels: the PNG colour type and depth, and
// the rows as libpng is handed them.
struct Form {
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    std::vector<png_color> palette; // colour type 3
    std::vector<png_byte> alphas; // its tRNS: the leading entries' alpha
    // Indexed and grey forms: one byte a pixel (libpng packs sub-byte
    // depths). The 32-bit forms hand libpng the image's own rows.
    std::vector<uint8_t> samples;
    const QImage* image = nullptr;
};

struct Settings {
    int level = Z_DEFAULT_COMPRESSION;
    int filters = PNG_FILTER_NONE; // PNG_FILTER_NONE or PNG_ALL_FILTERS
};

// Writes rows [first, first + count) of form as a complete PNG. Empty on
// failure (libpng could not get memory, say).
QByteArray Write(const Form& form, int width, int first, int count, const Settings& settings)
{
    // Row pointers are prepared before the setjmp: nothing after it may
    // allocate through C++.
    std::vector<png_bytep> rows(static_cast<size_t>(count));
    for (int y = 0; y < count; ++y) {
        rows[static_cast<size_t>(y)] = form.image
            ? const_cast<png_bytep>(form.image->constScanLine(first + y))
            : const_cast<png_bytep>(form.samples.data()) + static_cast<size_t>(first + y) * static_cast<size_t>(width);
    }
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, AppendToArray, NoFlush);
    png_set_compression_level(png, settings.level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(count), form.depth,
                 form.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (form.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, form.palette.data(), static_cast<int>(form.palette.size()));
        if (!form.alphas.empty())
            png_set_tRNS(png, info, form.alphas.data(), static_cast<int>(form.alphas.size()), nullptr);
    }
    png_write_info(png, info);
    if (form.image) {
        // Qt keeps 32-bit pixels as one native-endian word, 0xAARRGGBB:
        // in memory B, G, R, A on this little-endian machine.
        png_set_bgr(png);
        if (form.colourType == PNG_COLOR_TYPE_RGB)
            png_set_filler(png, 0, PNG_FILLER_AFTER); // the unused fourth byte is dropped
    } else if (form.depth < 8) {
        png_set_packing(png);
    }
    png_write_rows(png, rows.data(), static_cast<png_uint_32>(count));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The lowest exact form of the picture: grey or palette at the smallest bit
// depth that holds its values (grey preferred at equal depth, as it needs no
// palette chunk), a palette with tRNS when its alpha takes a few values, and
// 8-bit RGB or RGBA otherwise. Every stored bit of every pixel survives,
// the colour bits of transparent pixels included.
Form ChooseForm(const QImage& image)
{
    Form form;
    std::vector<QRgb> colours;
    std::vector<uint8_t> indices;
    if (!BuildPalette(image, colours, indices)) {
        form.colourType = image.format() == QImage::Format_ARGB32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        form.image = &image;
        return form;
    }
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

// How hard deflate works. Pictures with few rows of little data cost little
// at any level, so they get the strongest; past that the level falls as the
// data grows, since level 9 buys well under one per cent over level 6 on
// diagrams and costs two to three times the time. (bench/README.md has the
// measurements.)
int CompressionLevel(size_t rawBytes)
{
    if (rawBytes <= 32 * 1024)
        return 9;
    if (rawBytes <= 1024 * 1024)
        return 6;
    return 3;
}

// Prediction filters help photographic pixels and hurt flat ones, where the
// repeats deflate finds are already there unfiltered. Which way a picture
// goes is tried on a sample: a few bands of rows spread over it, compressed
// both ways at the fast level, and the smaller wins.
int ChooseFilters(const Form& form, int width, int height)
{
    constexpr int kBand = 8;
    constexpr int kBands = 3;
    if (height <= kBand * kBands)
        return Write(form, width, 0, height, {1, PNG_ALL_FILTERS}).size() <
                Write(form, width, 0, height, {1, PNG_FILTER_NONE}).size()
            ? PNG_ALL_FILTERS
            : PNG_FILTER_NONE;
    qsizetype none = 0;
    qsizetype all = 0;
    for (int band = 0; band < kBands; ++band) {
        const int first = (height - kBand) * (2 * band + 1) / (2 * kBands);
        none += Write(form, width, first, kBand, {1, PNG_FILTER_NONE}).size();
        all += Write(form, width, first, kBand, {1, PNG_ALL_FILTERS}).size();
    }
    return all < none ? PNG_ALL_FILTERS : PNG_FILTER_NONE;
}

} // namespace

QByteArray EncodePng(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage::Format format = WorkingFormat(image);
    const QImage working = image.format() == format ? image : image.convertToFormat(format);
    if (working.isNull())
        return {};
    const Form form = ChooseForm(working);
    const int width = working.width();
    const int height = working.height();
    const int channels = form.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
        : form.colourType == PNG_COLOR_TYPE_RGB                      ? 3
                                                                     : 1;
    const size_t rawBytes =
        (static_cast<size_t>(width) * static_cast<size_t>(channels * form.depth) + 7) / 8 * static_cast<size_t>(height);
    Settings settings;
    settings.level = CompressionLevel(rawBytes);
    // Palette and sub-byte grey samples are indices, not intensities:
    // predicting one from its neighbours means nothing, so they go unfiltered.
    settings.filters = form.depth < 8 || form.colourType == PNG_COLOR_TYPE_PALETTE ? PNG_FILTER_NONE
                                                                                   : ChooseFilters(form, width, height);
    return Write(form, width, 0, height, settings);
}
