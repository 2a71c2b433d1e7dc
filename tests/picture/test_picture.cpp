// The picture layer: loading within limits (decompression bombs and lying
// headers refused) and PNG encoding that is exact and small.
#include "diagram/Composer.h"
#include "diagram/PngEncoder.h"
#include "picture/Picture.h"
#include "position/PositionFile.h"
#include "support/PngBuilder.h"
#include "support/TestImages.h"

#include <QtTest>

#include <cerrno>

using image_test::Colours;
using image_test::Encoded;
using image_test::Palette;
using png_test::BigEndian;
using png_test::GreyPng;

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void loadFromBytes_data();
    void loadFromBytes();
    void encodePngIsExact_data();
    void encodePngIsExact();
    void diagramIsAsSmallAsAnOptimiserMakesIt();
};

void TestPicture::loadFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<int>("status"); // 0, an errno, or -1 for "any failure"
    QTest::addColumn<QSize>("size");

    const QImage picture = Colours(20, 20, Palette(5));
    const QByteArray png = Encoded(picture, "PNG");
    const qint64 pixels = PictureLimits{}.maxPixels;
    const int side = PictureLimits{}.maxSide;

    QTest::newRow("PNG") << png << pixels << side << 0 << QSize(20, 20);
    QTest::newRow("BMP") << Encoded(picture, "BMP") << pixels << side << 0 << QSize(20, 20);
    QTest::newRow("JPEG") << Encoded(picture, "JPEG") << pixels << side << 0 << QSize(20, 20);
    QTest::newRow("exactly at both limits") << png << qint64(400) << 20 << 0 << QSize(20, 20);
    QTest::newRow("one pixel over maxPixels") << png << qint64(399) << side << EFBIG << QSize();
    QTest::newRow("wider than maxSide") << png << pixels << 19 << EFBIG << QSize();
    QTest::newRow("header claims 60000x60000, a few bytes follow")
        << GreyPng(60000, 60000, 1) << pixels << side << EFBIG << QSize();
    QTest::newRow("header claims 8193x1 (over maxSide), a few bytes follow")
        << GreyPng(8193, 1, 0) << pixels << side << EFBIG << QSize();
    // Complete and valid: 16.8 million pixels deflated into a few kilobytes.
    // Qt's own allocation ceiling would let it through.
    QTest::newRow("complete 4097x4097 picture of zeros (over maxPixels)")
        << GreyPng(4097, 4097, 4097) << pixels << side << EFBIG << QSize();
    QTest::newRow("zero width") << GreyPng(0, 5, 5) << pixels << side << -1 << QSize();
    QTest::newRow("truncated PNG") << png.left(png.size() / 2) << pixels << side << -1 << QSize();
    // Found by fuzzing: libpng allocated the 1.8 GB the text chunk claims
    // before finding that the file ends a few bytes later. The load failed
    // even so; what matters is that it now fails before that allocation.
    const QByteArray small = GreyPng(2, 2, 2);
    QTest::newRow("text chunk claims 1.8 GB, a few bytes follow")
        << small.left(small.size() - 12) + BigEndian(1845493797) + QByteArray("tEXtkey\0value") << pixels << side
        << EINVAL << QSize();
    QTest::newRow("data after IEND is not looked at")
        << png + BigEndian(1845493797) + QByteArray("tEXt") << pixels << side << 0 << QSize(20, 20);
    QTest::newRow("not a picture") << QByteArray("hello, world\n") << pixels << side << -1 << QSize();
    QTest::newRow("empty") << QByteArray() << pixels << side << -1 << QSize();
}

void TestPicture::loadFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(int, maxSide);
    QFETCH(int, status);
    QFETCH(QSize, size);

    PictureLimits limits;
    limits.maxPixels = maxPixels;
    limits.maxSide = maxSide;
    Picture picture;
    picture.image() = QImage(3, 3, QImage::Format_RGB32); // a failed load must not keep this
    const int result = picture.LoadFromBytes(bytes.toStdString(), limits);
    if (status == -1)
        QVERIFY(result != 0);
    else
        QCOMPARE(result, status);
    QCOMPARE(picture.IsNull(), result != 0);
    if (result == 0)
        QCOMPARE(QSize(picture.GetWidth(), picture.GetHeight()), size);
    else
        QCOMPARE(QSize(picture.GetWidth(), picture.GetHeight()), QSize(0, 0));
}

void TestPicture::encodePngIsExact_data()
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
    QTest::newRow("alpha channel, few colours: RGBA")
        << Colours(13, 5, {qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 128), qRgba(1, 2, 3, 255)}, QImage::Format_ARGB32) << 6
        << 8;
}

void TestPicture::encodePngIsExact()
{
    QFETCH(QImage, image);
    QFETCH(int, colourType);
    QFETCH(int, bitDepth);

    const QByteArray png = EncodePng(image);
    QVERIFY(png.size() > 33);
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(png[24]), bitDepth);
    QCOMPARE(int(png[25]), colourType);

    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(format);
    const QImage source = image.convertToFormat(format);
    QCOMPARE(decoded.size(), source.size());
    for (int y = 0; y < source.height(); ++y)
        QVERIFY2(memcmp(decoded.constScanLine(y), source.constScanLine(y), size_t(source.width()) * 4) == 0,
                 qPrintable(QString("row %1 differs").arg(y)));
}

// The bundled board with the starting position: the diagram the program
// writes most. Its PNG should be within a tenth of what a dedicated optimiser
// makes of it.
void TestPicture::diagramIsAsSmallAsAnOptimiserMakesIt()
{
    const QString optipng = QStandardPaths::findExecutable("optipng");
    // Both come with the test set (scripts/deps.sh test) and ctest's
    // environment: a missing one is a broken set-up, not a reason to pass.
    QVERIFY2(!optipng.isEmpty(), "optipng is not installed");
    const QString source = qEnvironmentVariable("ZELVANTO_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "ZELVANTO_SOURCE_DIR is not set");

    std::vector<std::string> names;
    QCOMPARE(ReadPositionFile(source.toStdString() + "/res/examples/hirate.txt", names), 0);
    BoardGrid grid;
    AssignCellNames(grid, names);
    const Composition diagram = ComposeDiagram(source.toStdString() + "/res/", grid);
    QCOMPARE(diagram.status, 0);

    const QByteArray ours = EncodePng(diagram.image);
    QTemporaryDir dir;
    const QString path = dir.filePath("diagram.png");
    QVERIFY(diagram.image.save(path, "PNG"));
    QCOMPARE(QProcess::execute(optipng, {"-quiet", "-o2", path}), 0);
    const qint64 optimised = QFileInfo(path).size();
    qInfo("ours %lld bytes, optipng -o2 %lld bytes", qint64(ours.size()), optimised);
    QVERIFY(optimised > 0);
    QVERIFY2(ours.size() <= optimised * 11 / 10, qPrintable(QString("%1 > 1.1 × %2").arg(ours.size()).arg(optimised)));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
