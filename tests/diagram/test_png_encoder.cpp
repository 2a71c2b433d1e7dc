// Encoding diagrams as PNG: exact (the smallest colour type and bit depth
// that hold every pixel, and the same pixels decoded) and small.
#include "diagram/Composer.h"
#include "diagram/PngEncoder.h"
#include "position/PositionFile.h"
#include "support/ResultTestSupport.h"
#include "support/TestImages.h"

#include <QtTest>

using image_test::Colours;
using image_test::Palette;

class TestPngEncoder : public QObject {
    Q_OBJECT

private slots:
    void encodePngIsExact_data();
    void encodePngIsExact();
    void diagramIsAsSmallAsAnOptimiserMakesIt();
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
}

void TestPngEncoder::encodePngIsExact()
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
void TestPngEncoder::diagramIsAsSmallAsAnOptimiserMakesIt()
{
    const QString optipng = QStandardPaths::findExecutable("optipng");
    // Both come with the test set (scripts/deps.sh test) and ctest's
    // environment: a missing one is a broken set-up, not a reason to pass.
    QVERIFY2(!optipng.isEmpty(), "optipng is not installed");
    const QString source = qEnvironmentVariable("ZELVANTO_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "ZELVANTO_SOURCE_DIR is not set");

    std::vector<std::string> names;
    QCOMPARE(ReadPositionFile(source.toStdString() + "/res/examples/hirate.txt", names), Result());
    BoardGrid grid;
    AssignCellNames(grid, names);
    QImage diagram;
    QCOMPARE(ComposeDiagram(source.toStdString() + "/res/", grid, diagram), Result());

    const QByteArray ours = EncodePng(diagram);
    QTemporaryDir dir;
    const QString path = dir.filePath("diagram.png");
    QVERIFY(diagram.save(path, "PNG"));
    QCOMPARE(QProcess::execute(optipng, {"-quiet", "-o2", path}), 0);
    const qint64 optimised = QFileInfo(path).size();
    qInfo("ours %lld bytes, optipng -o2 %lld bytes", qint64(ours.size()), optimised);
    QVERIFY(optimised > 0);
    QVERIFY2(ours.size() <= optimised * 11 / 10, qPrintable(QString("%1 > 1.1 × %2").arg(ours.size()).arg(optimised)));
}

QTEST_GUILESS_MAIN(TestPngEncoder)
#include "test_png_encoder.moc"
