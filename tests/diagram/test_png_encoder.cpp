// Encoding diagrams as PNG: exact (the smallest colour type and bit depth
// that hold every pixel, and the same pixels decoded) and small.
#include "diagram/Composer.h"
#include "diagram/PngEncoder.h"
#include "diagram/Scale.h"
#include "position/PositionFile.h"
#include "support/ResultTestSupport.h"
#include "support/TestImages.h"

#include <QtTest>

#include <libdeflate.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <vector>

using namespace zelvanto;

// Allocations through new of at least this many bytes fail, so that a test
// can make one buffer of the encoder's out of reach and no other.
static std::atomic<std::size_t> g_failNewFrom{SIZE_MAX};

void* operator new(std::size_t size)
{
    if (size >= g_failNewFrom.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using image_test::Colours;
using image_test::Palette;
using image_test::Pattern;

namespace {

// The chunk types of a PNG file, in order.
QByteArrayList ChunkTypes(const QByteArray& png)
{
    QByteArrayList types;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData() + at);
        const qsizetype length = qsizetype(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        types.append(png.mid(at + 4, 4));
        at += 12 + length;
    }
    return types;
}

// The filter type each row of a PNG file was stored with, read from its
// inflated IDAT data; empty when the file cannot be read that way.
std::vector<int> RowFilters(const QByteArray& png)
{
    const auto* p = reinterpret_cast<const uchar*>(png.constData());
    const auto word = [p](qsizetype at) { return quint32(p[at]) << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]; };
    if (png.size() < 33)
        return {};
    const quint32 width = word(16);
    const quint32 height = word(20);
    const int depth = p[24];
    const int channels = p[25] == 2 ? 3 : p[25] == 6 ? 4 : p[25] == 4 ? 2 : 1;
    const size_t rowBytes = (size_t(width) * size_t(channels * depth) + 7) / 8;
    QByteArray idat;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = word(at);
        if (png.mid(at + 4, 4) == "IDAT")
            idat += png.mid(at + 8, length);
        at += 12 + length;
    }
    std::vector<uchar> rows((rowBytes + 1) * height);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater, idat.constData(), size_t(idat.size()), rows.data(), rows.size(), nullptr);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS)
        return {};
    std::vector<int> filters;
    for (quint32 y = 0; y < height; ++y)
        filters.push_back(rows[(rowBytes + 1) * y]);
    return filters;
}

// Whether png decodes to exactly the stored bits of image, read in 32 bits:
// straight ARGB when it has alpha, so that a transparent pixel's colour bits
// count as well.
bool SamePixels(const QByteArray& png, const QImage& image)
{
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(format);
    const QImage source = image.convertToFormat(format);
    if (decoded.size() != source.size())
        return false;
    for (int y = 0; y < source.height(); ++y)
        if (memcmp(decoded.constScanLine(y), source.constScanLine(y), size_t(source.width()) * 4) != 0)
            return false;
    return true;
}

// The PNG bytes of image; empty when it could not be encoded.
QByteArray Png(const QImage& image, int enlargement = 1)
{
    const Expected<std::string> png = EncodePng(image, enlargement);
    return png.ok() ? QByteArray::fromStdString(*png) : QByteArray();
}

// The bundled set's diagram of the opening position; null when it cannot be made.
QImage BundledOpening(const QString& source)
{
    const Expected<std::vector<std::string>> names =
        ReadPositionFile(source.toStdString() + "/res/examples/hirate.txt");
    if (!names.ok())
        return {};
    BoardGrid grid;
    AssignCellNames(grid, *names);
    const Expected<ComposedDiagram> composed = ComposeDiagram(source.toStdString() + "/res/", grid);
    return composed.ok() ? composed->image : QImage();
}

} // namespace

class TestPngEncoder : public QObject {
    Q_OBJECT

private slots:
    void encodePngIsExact_data();
    void encodePngIsExact();
    void roundTripOnEveryKindOfSet_data();
    void roundTripOnEveryKindOfSet();
    void greyBytesAreWrittenAsTheyAre_data();
    void greyBytesAreWrittenAsTheyAre();
    void enlargedPictureIsExact_data();
    void enlargedPictureIsExact();
    void nearlyEnlargedPictureIsExact_data();
    void nearlyEnlargedPictureIsExact();
    void everyFilterDecodes();
    void diagramIsAsSmallAsAnOptimiserMakesIt();
    void compressorIsFreedWhenMemoryRunsOut();
};

void TestPngEncoder::encodePngIsExact_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("colourType"); // PNG IHDR: 0 grey, 2 RGB, 3 palette, 6 RGBA
    QTest::addColumn<int>("bitDepth");

    QTest::newRow("black and white: 1-bit grey") << Colours(13, 5, {qRgb(0, 0, 0), qRgb(255, 255, 255)}) << 0 << 1;
    QTest::newRow("two colours: 1-bit palette") << Colours(13, 5, Palette(2)) << 3 << 1;
    QTest::newRow("two greys a 1-bit grey cannot hold: 1-bit palette")
        << Colours(9, 3, {qRgb(0, 0, 0), qRgb(17, 17, 17)}) << 3 << 1;
    QTest::newRow("four greys of the 2-bit scale: 2-bit grey")
        << Colours(7, 7, {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)}) << 0 << 2;
    QTest::newRow("three colours: 2-bit palette") << Colours(13, 5, Palette(3)) << 3 << 2;
    QTest::newRow("16 colours: 4-bit palette") << Colours(33, 9, Palette(16)) << 3 << 4;
    QTest::newRow("17 colours: 8-bit palette") << Colours(33, 9, Palette(17)) << 3 << 8;
    QTest::newRow("256 colours: 8-bit palette") << Colours(40, 40, Palette(256)) << 3 << 8;
    QTest::newRow("all 256 greys: 8-bit grey") << Colours(40, 40, Palette(256, true)) << 0 << 8;
    QTest::newRow("257 colours: RGB") << Colours(40, 40, Palette(257)) << 2 << 8;
    QTest::newRow("one pixel") << Colours(1, 1, {qRgb(10, 200, 30)}) << 3 << 1;
    QTest::newRow("one-bit source image")
        << Colours(13, 5, {qRgb(0, 0, 0), qRgb(255, 255, 255)}).convertToFormat(QImage::Format_Mono) << 0 << 1;
    QTest::newRow("alpha channel, few colours: 2-bit palette with tRNS")
        << Colours(13, 5, {qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 128), qRgba(1, 2, 3, 255)}, QImage::Format_ARGB32) << 3
        << 2;
    // One transparent value among opaque ones: the palette's tRNS holds it;
    // its colour bits survive too, though nothing shows them.
    QList<QRgb> oneClear = Palette(15);
    oneClear.append(qRgba(9, 8, 7, 0));
    QTest::newRow("alpha, one transparent value: 4-bit palette with tRNS")
        << Colours(33, 9, oneClear, QImage::Format_ARGB32) << 3 << 4;
    QList<QRgb> manyAlphas;
    for (int i = 0; i < 300; ++i)
        manyAlphas.append(qRgba(i % 7 * 30, i % 11 * 20, i % 13 * 19, i % 256));
    QTest::newRow("full alpha, 300 values: RGBA") << Colours(40, 40, manyAlphas, QImage::Format_ARGB32) << 6 << 8;
}

void TestPngEncoder::encodePngIsExact()
{
    QFETCH(QImage, image);
    QFETCH(int, colourType);
    QFETCH(int, bitDepth);

    const QByteArray png = Png(image);
    QVERIFY(png.size() > 33);
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(png[24]), bitDepth);
    QCOMPARE(int(png[25]), colourType);

    // Only the chunks that hold the pixels: nothing ancillary is carried
    // over from wherever the pixels came from.
    const QByteArrayList expectedChunks = colourType != 3 ? QByteArrayList{"IHDR", "IDAT", "IEND"}
        : image.hasAlphaChannel()                         ? QByteArrayList{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}
                                                          : QByteArrayList{"IHDR", "PLTE", "IDAT", "IEND"};
    QCOMPARE(ChunkTypes(png), expectedChunks);
    QVERIFY2(SamePixels(png, image), "the decoded pixels differ");
}

// Pictures like those each kind of piece set makes, composed or drawn here:
// every one must come back bit for bit, alpha and the colour bits of
// transparent pixels included.
void TestPngEncoder::roundTripOnEveryKindOfSet_data()
{
    QTest::addColumn<QImage>("image");

    const QString source = qEnvironmentVariable("ZELVANTO_SOURCE_DIR");
    QTest::newRow("bundled set, opening position") << BundledOpening(source);

    // Anti-aliased true colour with soft alpha: smooth gradients and noise.
    QImage truecolour(116, 124, QImage::Format_ARGB32);
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int y = 0; y < truecolour.height(); ++y)
        for (int x = 0; x < truecolour.width(); ++x)
            truecolour.setPixel(
                x, y, qRgba(x * 2 + int(next() >> 29), y * 2, (x + y) % 256, (x * y + int(next() >> 28)) % 256));
    QTest::newRow("true colour with alpha") << truecolour;

    // A GIF board: 200 colours in scattered pixels, opaque.
    QTest::newRow("palette of 200 scattered colours") << Colours(116, 124, Palette(200));

    // Flat synthetic: blocks of a few hundred colours.
    QImage flat(116, 124, QImage::Format_RGB32);
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            flat.setPixel(x, y, qRgb((x / 6) * 13 % 256, (y / 6) * 17 % 256, ((x / 6) * (y / 6)) % 251));
    QTest::newRow("flat blocks of many colours") << flat;

    // Large: 1000 x 1100, true colour with alpha, noisy.
    QImage large(1000, 1100, QImage::Format_ARGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            line[x] = qRgba(x % 256, y % 256, int(next() >> 24), (x + y) % 256);
    }
    QTest::newRow("large, 1000 x 1100 with alpha") << large;
}

void TestPngEncoder::roundTripOnEveryKindOfSet()
{
    QFETCH(QImage, image);
    QVERIFY(!image.isNull());
    QVERIFY2(SamePixels(Png(image), image), "the decoded pixels differ");
}

namespace {

// Flat blocks of a few hundred colours, too many for a palette, as the
// reference sets' flat set draws them.
QImage FlatBlocks()
{
    QImage flat(116, 124, QImage::Format_RGB32);
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            flat.setPixel(x, y, qRgb((x / 6) * 13 % 256, (y / 5) * 17 % 256, ((x / 6) * (y / 5)) % 251));
    return flat;
}

QImage Enlarged(const QImage& image, int factor)
{
    const Expected<QImage> enlarged = ScaleByReplication(image, factor);
    return enlarged.ok() ? *enlarged : QImage();
}

} // namespace

// A picture held a grey byte a pixel (as drawn diagrams are) is written from
// those bytes: the same file as the same greys in 32 bits give, or, for a
// few greys off the scales, a palette of them; and enlarged as asked.
void TestPngEncoder::greyBytesAreWrittenAsTheyAre_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("colourType");
    QTest::addColumn<int>("bitDepth");

    QList<QRgb> sixteen;
    for (int v = 0; v < 256; v += 17)
        sixteen.append(qRgb(v, v, v));
    QTest::newRow("black and white: 1-bit grey") << Colours(13, 5, {qRgb(0, 0, 0), qRgb(255, 255, 255)}) << 0 << 1;
    QTest::newRow("sixteen even greys, odd width: 4-bit grey") << Colours(33, 9, sixteen) << 0 << 4;
    QTest::newRow("three greys off the scales: 2-bit palette")
        << Colours(9, 3, {qRgb(3, 3, 3), qRgb(100, 100, 100), qRgb(250, 250, 250)}) << 3 << 2;
    QTest::newRow("all 256 greys: 8-bit grey") << Colours(40, 40, Palette(256, true)) << 0 << 8;
}

void TestPngEncoder::greyBytesAreWrittenAsTheyAre()
{
    QFETCH(QImage, image);
    QFETCH(int, colourType);
    QFETCH(int, bitDepth);

    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(grey.convertToFormat(QImage::Format_RGB32) == image);
    const QByteArray png = Png(grey);
    QCOMPARE(int(png[24]), bitDepth);
    QCOMPARE(int(png[25]), colourType);
    QVERIFY2(SamePixels(png, image), "the decoded pixels differ");
    if (colourType == 0)
        QCOMPARE(png, Png(image));
    const QImage enlarged = Enlarged(image, 3);
    QVERIFY2(SamePixels(Png(grey, 3), enlarged), "the decoded enlargement differs");
}

// A diagram enlarged by --scale is every pixel made factor × factor. Its
// colours are counted, its filters chosen and its rows written from the
// picture it was made from, so every form, odd widths whose packed samples
// end mid-byte, and large factors must come back bit for bit, in the form
// the unenlarged picture takes, and the same bytes every time.
void TestPngEncoder::enlargedPictureIsExact_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<int>("factor");

    const QImage bundled = BundledOpening(qEnvironmentVariable("ZELVANTO_SOURCE_DIR"));
    QTest::newRow("bundled opening, 2-bit palette, twice") << bundled << 2;
    QTest::newRow("bundled opening, 3 times") << bundled << 3;
    QTest::newRow("bundled opening, 8 times") << bundled << 8;
    QTest::newRow("1-bit grey, odd width, 3 times") << Colours(13, 5, {qRgb(0, 0, 0), qRgb(255, 255, 255)}) << 3;
    QTest::newRow("2-bit palette, rows ending mid-byte, 5 times") << Colours(7, 5, Palette(3)) << 5;
    QTest::newRow("4-bit palette, 3 times") << Colours(9, 7, Palette(16)) << 3;
    QTest::newRow("8-bit palette, 3 times") << Colours(23, 19, Palette(200)) << 3;
    QTest::newRow("8-bit grey, twice") << Colours(17, 11, Palette(187, true)) << 2;
    QTest::newRow("true colour, twice") << Pattern(17, 11, 1) << 2;
    QTest::newRow("true colour, 7 times") << Pattern(17, 11, 1) << 7;
    QTest::newRow("flat blocks of many colours, 3 times") << FlatBlocks() << 3;
    QTest::newRow("alpha, transparent pixels' colour bits, 3 times") << Pattern(19, 13, 2, QImage::Format_ARGB32) << 3;
    QTest::newRow("palette with tRNS, 4 times")
        << Colours(11, 6, {qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 128), qRgba(9, 8, 7, 0), qRgb(1, 2, 3)},
                   QImage::Format_ARGB32)
        << 4;
}

void TestPngEncoder::enlargedPictureIsExact()
{
    QFETCH(QImage, source);
    QFETCH(int, factor);
    QVERIFY(!source.isNull());

    const QImage enlarged = Enlarged(source, factor);
    const QByteArray png = Png(enlarged);
    QVERIFY2(SamePixels(png, enlarged), "the decoded pixels differ");
    const QByteArray plain = Png(source);
    QCOMPARE(png.mid(24, 2), plain.mid(24, 2)); // bit depth and colour type
    const QByteArray churn(1 << 20, 'x'); // other memory in other states
    QCOMPARE(Png(enlarged), png);
    // Asked of the smaller picture, the enlargement is never made, and the
    // bytes are the same; so are they for a picture that is itself an
    // enlargement, enlarged again.
    QCOMPARE(Png(source, factor), png);
    QCOMPARE(Png(Enlarged(source, 2), factor), Png(Enlarged(source, 2 * factor)));
}

// Pictures that are enlargements but for one pixel, or are not
// enlargements in both directions alike, must not be written as one.
void TestPngEncoder::nearlyEnlargedPictureIsExact_data()
{
    QTest::addColumn<QImage>("image");

    const QImage enlarged = Enlarged(Pattern(9, 7, 3), 3);
    // The pixels from (x, y), w wide and h tall, one bit off.
    const auto changed = [&enlarged](int x, int y, int w, int h) {
        QImage image = enlarged.copy();
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                image.setPixel(i, j, image.pixel(i, j) ^ 0x010000);
        return image;
    };
    QTest::newRow("first row: the second pixel of a run") << changed(1, 0, 1, 1);
    QTest::newRow("a band's last row: inside a run") << changed(4, 5, 1, 1);
    QTest::newRow("the last pixel") << changed(26, 20, 1, 1);
    QTest::newRow("a column of a band: rows alike, runs not") << changed(4, 3, 1, 3);
    QTest::newRow("a row of the picture: runs alike, bands not") << changed(0, 4, 27, 1);
    QImage blocks(12, 18, QImage::Format_RGB32); // 2 wide, 3 tall: no square factor
    for (int y = 0; y < blocks.height(); ++y)
        for (int x = 0; x < blocks.width(); ++x)
            blocks.setPixel(x, y, qRgb(x / 2 * 40, y / 3 * 40, (x / 2 + y / 3) * 20));
    QTest::newRow("blocks 2 wide and 3 tall") << blocks;
    QTest::newRow("widened only") << Enlarged(Pattern(9, 7, 4), 3).scaled(27, 7);
    QImage one(12, 18, QImage::Format_ARGB32);
    one.fill(qRgba(10, 20, 30, 40));
    QTest::newRow("one colour: a 2 × 3 picture enlarged 6 times") << one;
}

void TestPngEncoder::nearlyEnlargedPictureIsExact()
{
    QFETCH(QImage, image);
    QVERIFY(!image.isNull());
    QVERIFY2(SamePixels(Png(image), image), "the decoded pixels differ");
}

// Each of PNG's five filters, as the encoder writes it, must be the one the
// decoder undoes: pictures whose rows between them take every filter, and
// one enlarged, which filters its runs from its own pixels, come back
// exact.
void TestPngEncoder::everyFilterDecodes()
{
    QImage gradient(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) / 13));
    QImage noisy(64, 48, QImage::Format_RGB32);
    quint32 seed = 7;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 27; };
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb(x * 3 + int(next()), y * 3 + int(next()), (x + y) * 2 + int(next())));
    // Scattered colours, as a GIF board dithers them: nothing to predict.
    const QList<QRgb> colours = Palette(300);
    QImage scattered(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < scattered.height(); ++y)
        for (int x = 0; x < scattered.width(); ++x)
            scattered.setPixel(x, y, colours[int((next() << 5 | next()) % 300)]);
    const QList<QImage> pictures = {FlatBlocks(),
                                    Pattern(64, 48, 5, QImage::Format_ARGB32),
                                    gradient,
                                    noisy,
                                    scattered,
                                    Enlarged(gradient, 3),
                                    Enlarged(Pattern(30, 20, 6), 2)};
    std::set<int> used;
    for (const QImage& picture : pictures) {
        const QByteArray png = Png(picture);
        QVERIFY2(SamePixels(png, picture), "the decoded pixels differ");
        const std::vector<int> filters = RowFilters(png);
        QCOMPARE(filters.size(), size_t(picture.height()));
        used.insert(filters.begin(), filters.end());
    }
    QCOMPARE(used, (std::set<int>{0, 1, 2, 3, 4}));
}

// The bundled board with the starting position: the diagram the program
// writes most. Its PNG should be within a tenth of what a dedicated optimiser
// makes of it.
void TestPngEncoder::diagramIsAsSmallAsAnOptimiserMakesIt()
{
    const QString optipng = QStandardPaths::findExecutable("optipng");
    // Both come with the test set (scripts/deps.sh test) and ctest's
    // environment: a missing one is a broken set-up, not a reason to pass.
    QVERIFY2(!optipng.isEmpty(), "optipng is not installed");
    const QString source = qEnvironmentVariable("ZELVANTO_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "ZELVANTO_SOURCE_DIR is not set");

    const QImage diagram = BundledOpening(source);
    QVERIFY(!diagram.isNull());
    const QByteArray ours = Png(diagram);
    QTemporaryDir dir;
    const QString path = dir.filePath("diagram.png");
    QVERIFY(diagram.save(path, "PNG"));
    QCOMPARE(QProcess::execute(optipng, {"-quiet", "-o2", path}), 0);
    const qint64 optimised = QFileInfo(path).size();
    qInfo("ours %lld bytes, optipng -o2 %lld bytes", qint64(ours.size()), optimised);
    QVERIFY(optimised > 0);
    QVERIFY2(ours.size() <= optimised * 11 / 10, qPrintable(QString("%1 > 1.1 × %2").arg(ours.size()).arg(optimised)));
}

namespace {

// libdeflate's own allocations still held.
std::atomic<int> g_deflateHeld{0};
void* CountedMalloc(size_t size)
{
    ++g_deflateHeld;
    return std::malloc(size);
}
void CountedFree(void* p)
{
    if (p)
        --g_deflateHeld;
    std::free(p);
}

} // namespace

// The compressed rows' buffer is the largest the encoder asks for on a
// small true-colour picture (its size bound is above every row buffer's);
// when it cannot be had, the compressor made for it must not be left behind.
void TestPngEncoder::compressorIsFreedWhenMemoryRunsOut()
{
    const QImage image = Colours(40, 40, Palette(257)); // RGB: 40 rows of 120 bytes, each led by its filter byte
    const std::size_t filteredBytes = 40 * (40 * 3 + 1);
    libdeflate_set_memory_allocator(CountedMalloc, CountedFree);
    bool thrown = false;
    g_failNewFrom = filteredBytes + 1;
    try {
        static_cast<void>(EncodePng(image));
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    g_failNewFrom = SIZE_MAX;
    const int held = g_deflateHeld.load();
    libdeflate_set_memory_allocator(std::malloc, std::free);
    QVERIFY2(thrown, "the buffer that was to fail was not asked for");
    QCOMPARE(held, 0);
    // With memory back, the same picture encodes.
    QVERIFY(EncodePng(image).ok());
}

QTEST_GUILESS_MAIN(TestPngEncoder)
#include "test_png_encoder.moc"
