// Zelvanto — makes a folder of piece pictures for the start-up benchmark.
//
//   bench_make_pictures <folder> <count>
//
// Writes count 12×12 PNG files, "bench0000.PNG" upwards, each one different:
// a few colours in a pattern that depends on its number, like a piece set.
#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_make_pictures <folder> <count>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const int count = std::atoi(argv[2]);
    std::mt19937 random(12345);
    for (int n = 0; n < count; ++n) {
        const QRgb background = qRgb(200 + n % 50, 170 + n / 50 % 50, 120);
        const QRgb ink = qRgb(random() % 96, random() % 96, random() % 96);
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(background);
        for (int y = 1; y < 11; ++y)
            for (int x = 1; x < 11; ++x)
                if (((x * (n % 7 + 1) + y * (n / 7 % 5 + 1) + n) & 3) == 0 || random() % 9 == 0)
                    image.setPixel(x, y, ink);
        const QString name = QString::asprintf("bench%04d.PNG", n);
        if (!image.save(dir.filePath(name), "PNG")) {
            std::fprintf(stderr, "bench_make_pictures: cannot write %s\n", qPrintable(dir.filePath(name)));
            return 1;
        }
    }
    return 0;
}
