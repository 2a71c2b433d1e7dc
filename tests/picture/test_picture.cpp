// The picture layer: loading within limits (decompression bombs and lying
// headers refused).
#include "picture/Picture.h"
#include "support/PngBuilder.h"
#include "support/ResultTestSupport.h"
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
};

void TestPicture::loadFromBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<Result::Code>("status");
    QTest::addColumn<QSize>("size");

    const auto ok = Result::Code::Ok;
    const auto tooLarge = Result::Code::TooLarge;
    const auto notAPicture = Result::Code::NotAPicture;

    const QImage picture = Colours(20, 20, Palette(5));
    const QByteArray png = Encoded(picture, "PNG");
    const qint64 pixels = PictureLimits{}.maxPixels;
    const int side = PictureLimits{}.maxSide;

    QTest::newRow("PNG") << png << pixels << side << ok << QSize(20, 20);
    QTest::newRow("BMP") << Encoded(picture, "BMP") << pixels << side << ok << QSize(20, 20);
    QTest::newRow("JPEG") << Encoded(picture, "JPEG") << pixels << side << ok << QSize(20, 20);
    QTest::newRow("exactly at both limits") << png << qint64(400) << 20 << ok << QSize(20, 20);
    QTest::newRow("one pixel over maxPixels") << png << qint64(399) << side << tooLarge << QSize();
    QTest::newRow("wider than maxSide") << png << pixels << 19 << tooLarge << QSize();
    QTest::newRow("header claims 60000x60000, a few bytes follow")
        << GreyPng(60000, 60000, 1) << pixels << side << tooLarge << QSize();
    QTest::newRow("header claims 8193x1 (over maxSide), a few bytes follow")
        << GreyPng(8193, 1, 0) << pixels << side << tooLarge << QSize();
    // Complete and valid: 16.8 million pixels deflated into a few kilobytes.
    // Qt's own allocation ceiling would let it through.
    QTest::newRow("complete 4097x4097 picture of zeros (over maxPixels)")
        << GreyPng(4097, 4097, 4097) << pixels << side << tooLarge << QSize();
    QTest::newRow("zero width") << GreyPng(0, 5, 5) << pixels << side << notAPicture << QSize();
    QTest::newRow("truncated PNG") << png.left(png.size() / 2) << pixels << side << notAPicture << QSize();
    // Found by fuzzing: libpng allocated the 1.8 GB the text chunk claims
    // before finding that the file ends a few bytes later. The load failed
    // even so; what matters is that it now fails before that allocation.
    const QByteArray small = GreyPng(2, 2, 2);
    QTest::newRow("text chunk claims 1.8 GB, a few bytes follow")
        << small.left(small.size() - 12) + BigEndian(1845493797) + QByteArray("tEXtkey\0value") << pixels << side
        << notAPicture << QSize();
    QTest::newRow("data after IEND is not looked at")
        << png + BigEndian(1845493797) + QByteArray("tEXt") << pixels << side << ok << QSize(20, 20);
    QTest::newRow("not a picture") << QByteArray("hello, world\n") << pixels << side << notAPicture << QSize();
    QTest::newRow("empty") << QByteArray() << pixels << side << notAPicture << QSize();
}

void TestPicture::loadFromBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxPixels);
    QFETCH(int, maxSide);
    QFETCH(Result::Code, status);
    QFETCH(QSize, size);

    PictureLimits limits;
    limits.maxPixels = maxPixels;
    limits.maxSide = maxSide;
    Picture picture;
    picture.image() = QImage(3, 3, QImage::Format_RGB32); // a failed load must not keep this
    const Result result = picture.LoadFromBytes(bytes.toStdString(), limits);
    QCOMPARE(result.code(), status);
    QCOMPARE(picture.IsNull(), !result.ok());
    if (result.ok())
        QCOMPARE(QSize(picture.GetWidth(), picture.GetHeight()), size);
    else
        QCOMPARE(QSize(picture.GetWidth(), picture.GetHeight()), QSize(0, 0));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
