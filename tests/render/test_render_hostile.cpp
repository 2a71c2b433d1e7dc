// zelvanto-render against heavy and hostile inputs: pictures that ask for
// too much decoding work, diagrams over the output limit, pictures that
// cannot be drawn (warned about, or failing the position under --strict),
// and too little memory. Each row runs the real program on real files and
// checks its whole stderr, its exit status and the diagrams it wrote.
#include "support/FileTestSupport.h"
#include "support/HostilePictures.h"
#include "support/RenderTestSupport.h"
#include "support/TestImages.h"
#include "support/Sanitizers.h"

#include <QImageReader>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelvanto;

using namespace hostile_test;
using file_test::FolderEntries;
using file_test::WriteBytes;
using render_test::MakeSetFolder;
using render_test::Run;

namespace {

// Lays out what a row's setup names in the set folder.
void Prepare(const QByteArray& setup, const QString& set)
{
    if (setup.isEmpty())
        return;
    if (setup == "jpeg of 3000 extra scans as board") {
        WriteBytes(set + "/board.png", ProgressiveJpeg(256, 256, 3000));
    } else if (setup == "png of 20 text chunks of 4 MB as board") {
        WriteBytes(set + "/board.png", PngWithTextChunks(20, 4000000));
    } else if (setup == "hostile pieces") {
        WriteBytes(set + "/image/bomb.jpg", ProgressiveJpeg(12, 12, 3000));
        WriteBytes(set + "/image/bomb.gif", GifCodeBomb(16, 100000));
        WriteBytes(set + "/image/bomb.ico", IcoWithBitmapHeader(100000, 100000));
        WriteBytes(set + "/image/bomb.xpm", XpmPicture(10, 10, 600000, 4));
    } else if (setup == "five 16-megapixel pieces") {
        const QByteArray grey = FlatPng(4096, 4096, 0, 8);
        for (int n = 1; n <= 5; ++n)
            WriteBytes(set + QString("/image/g%1.png").arg(n), grey);
    } else if (setup == "the bundled piece map") {
        WriteBytes(set + "/pieces.map", file_test::ReadBytes(file_test::SourceDir() + "/res/pieces.map"));
    } else if (setup.startsWith("board of ")) {
        const QList<QByteArray> sides = setup.mid(9).split('x');
        WriteBytes(set + "/board.png", FlatPng(sides[0].toInt(), sides[1].toInt(), 2, 8));
    } else {
        QFAIL(setup.constData());
    }
}

QStringList Diagrams(const QString& dir) { return QDir(dir).entryList({"vesk*.png"}, QDir::Files, QDir::Name); }

QByteArray Names(const QByteArrayList& names) { return names.join("\r\n") + "\r\n"; }

} // namespace

class TestRenderHostile : public QObject {
    Q_OBJECT

private slots:
    void hostile_data();
    void hostile();
    void batchShortOfMemory_data();
    void batchShortOfMemory();
};

void TestRenderHostile::hostile_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("position"); // what @/pos.txt holds
    QTest::addColumn<QByteArrayList>("args"); // '@' stands for the scratch folder
    QTest::addColumn<int>("limitMiB"); // the address-space limit, 0 for none
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err"); // the whole of stderr, '@' as above
    QTest::addColumn<int>("written"); // diagrams made
    QTest::addColumn<QSize>("size"); // the size of the one diagram made, when it matters

    const QByteArray bundled = render_test::Example();
    const QByteArrayList once{"--dir", "@/set", "@/pos.txt"};
    const QByteArray warn = "zelvanto-render: @/pos.txt: warning: image/";

    // The work is refused before decoding starts; before, the first board
    // took some 26 s and the second some 5 s.
    QTest::newRow("board: progressive JPEG of 3,000 repeated scans")
        << QByteArray("jpeg of 3000 extra scans as board") << bundled << once << 0 << 1
        << QByteArray("zelvanto-render: @/set/board.png: cannot open board picture (too much work to decode)\n") << 0
        << QSize();
    QTest::newRow("board: PNG of 20 text chunks of 4 MB each")
        << QByteArray("png of 20 text chunks of 4 MB as board") << bundled << once << 0 << 1
        << QByteArray("zelvanto-render: @/set/board.png: cannot open board picture (too much work to decode)\n") << 0
        << QSize();

    // Pictures that cannot be drawn: a warning for each, at its first square
    // in drawing order (row by row, column 0 leftmost, row 0 topmost), none
    // for an empty name; the diagram is still made.
    const QByteArray hostile = Names({"", "nosuch.png", "nosuch.png", "▲歩.PNG", "../board.png", "bomb.gif", "", "", "",
                                      "bomb.jpg", "bomb.ico", "bomb.xpm", "bomb.jpg"});
    const QByteArray warnings = warn + "nosuch.png (８一, column 1, row 0): No such file or directory\n" + warn +
        "../board.png (５一, column 4, row 0): leads outside the image folder\n" + warn +
        "bomb.gif (４一, column 5, row 0): too much work to decode\n" + warn +
        "bomb.jpg (９二, column 0, row 1): too much work to decode\n" + warn +
        "bomb.ico (８二, column 1, row 1): over the size limits\n" + warn +
        "bomb.xpm (７二, column 2, row 1): too much work to decode\n";
    QTest::newRow("pieces that cannot be drawn: warned about, diagram made")
        << QByteArray("hostile pieces") << hostile << once << 0 << 0 << warnings << 1 << QSize();
    QTest::newRow("--strict: the same warnings, and no diagram")
        << QByteArray("hostile pieces") << hostile << QByteArrayList{"--strict", "--dir", "@/set", "@/pos.txt"} << 0
        << 1
        << warnings + "zelvanto-render: @/pos.txt: diagram not written (--strict, and 6 pictures could not be drawn)\n"
        << 0 << QSize();
    QTest::newRow("--strict with a position that draws every picture")
        << QByteArray("hostile pieces") << bundled << QByteArrayList{"--strict", "--dir", "@/set", "@/pos.txt"} << 0
        << 0 << QByteArray() << 1 << QSize();
    QTest::newRow("--strict with -o: nothing at the output path")
        << QByteArray("hostile pieces") << Names({"bomb.jpg"})
        << QByteArrayList{"--strict", "--dir", "@/set", "-o", "@/out.png", "@/pos.txt"} << 0 << 1
        << warn +
            "bomb.jpg (９一, column 0, row 0): too much work to decode\n"
            "zelvanto-render: @/pos.txt: diagram not written (--strict, and 1 picture could not be drawn)\n"
        << 0 << QSize();
    // One 4096 x 4096 picture on every square is decoded once and drawn.
    // Five different ones are more than one diagram may decode: the fifth
    // is not drawn.
    QTest::newRow("five 16-megapixel pieces: the fifth is too much for one diagram")
        << QByteArray("five 16-megapixel pieces") << Names({"g1.png", "g2.png", "g3.png", "g4.png", "g5.png", "g1.png"})
        << once << 0 << 0 << warn + "g5.png (５一, column 4, row 0): too much picture data for one diagram\n"
        << 1 << QSize();

    // The output limit: 8192 x 8192 pixels after --scale, no more.
    QTest::newRow("--scale 8 of a 1024 x 1024 board: 8192 x 8192, the largest made")
        << QByteArray("board of 1024x1024") << bundled << QByteArrayList{"--scale", "8", "--dir", "@/set", "@/pos.txt"}
        << 0 << 0 << QByteArray() << 1 << QSize(8192, 8192);
    QTest::newRow("--scale 8 of a 1025 x 1024 board")
        << QByteArray("board of 1025x1024") << bundled << QByteArrayList{"--scale", "8", "--dir", "@/set", "@/pos.txt"}
        << 0 << 1
        << QByteArray("zelvanto-render: @/pos.txt: cannot enlarge the diagram to 8200 x 8192 pixels (wider than 8192 "
                      "pixels, enlarged 8 times)\n")
        << 0 << QSize();
    QTest::newRow("--scale 8 of a 4096 x 4096 board")
        << QByteArray("board of 4096x4096") << bundled << QByteArrayList{"--scale", "8", "--dir", "@/set", "@/pos.txt"}
        << 0 << 1
        << QByteArray("zelvanto-render: @/pos.txt: cannot enlarge the diagram to 32768 x 32768 pixels (wider and "
                      "taller than 8192 pixels, enlarged 8 times)\n")
        << 0 << QSize();

    // Texts as large as a notation file may be, and made of nothing but
    // lines, read in a small multiple of their size: each line used to cost
    // 16 bytes more, and 16 MiB of line ends took 300 MB to read, so none
    // of these could be read under 200 MB ("cannot make diagram (Cannot
    // allocate memory)"); they take about 30 MB over the program's own now.
    constexpr int kNotationLimit = 16 * 1024 * 1024;
    const QByteArray kif = "手合割：平手\n   1 ７六歩(77)\n   2 ３四歩(33)\n";
    QTest::newRow("16 MiB of line ends under 200 MB: an empty board")
        << QByteArray() << QByteArray(kNotationLimit, '\n') << once << 200 << 0 << QByteArray() << 1 << QSize();
    QTest::newRow("16 MiB of CR LF under 200 MB: an empty board")
        << QByteArray() << QByteArray("\r\n").repeated(kNotationLimit / 2) << once << 200 << 0 << QByteArray() << 1
        << QSize();
    QTest::newRow("a KIF record, then line ends to 16 MiB, under 200 MB")
        << QByteArray("the bundled piece map") << kif + QByteArray(kNotationLimit - kif.size(), '\n') << once << 200
        << 0 << QByteArray() << 1 << QSize();
    QTest::newRow("a CP932 layout, then CR LF to 16 MiB, under 200 MB")
        << QByteArray() << bundled + QByteArray("\r\n").repeated((kNotationLimit - bundled.size()) / 2) << once << 200
        << 0 << QByteArray() << 1 << QSize();
    const QByteArray ki2 = "手合割：平手\n▲７六歩    △３四歩\n";
    QTest::newRow("a KI2 record, then line ends to 16 MiB, under 200 MB")
        << QByteArray("the bundled piece map") << ki2 + QByteArray(kNotationLimit - ki2.size(), '\n') << once << 200
        << 0 << QByteArray() << 1 << QSize();
    // JSON as Qt's parser holds it takes many times its size: 16 MiB of
    // "[[]]," took 600 MB, and is refused before it is parsed; JKF within
    // the bounds of its values and objects parses in some 50 MB.
    const QByteArray jkf = "{\"header\":{},\"moves\":[{}";
    QTest::newRow("16 MiB of nested JSON arrays under 200 MB: refused unparsed")
        << QByteArray() << jkf + QByteArray(",[[]]").repeated((kNotationLimit - jkf.size() - 2) / 5) + "]}" << once
        << 200 << 1
        << QByteArray("zelvanto-render: @/pos.txt: cannot read position (line 1: more than 1000000 JSON values or "
                      "200000 objects and arrays, far beyond a record of 10000 moves)\n")
        << 0 << QSize();
    // Parsed on a worker thread, whose malloc arena grows in heaps of 64 MB
    // reserved through a transient 128 MB mapping: at 200 MB the run failed
    // for memory about one time in three, depending on where the mapping
    // fell, though it never holds more than some 60 MB.
    QTest::newRow("JKF of as many objects as it may hold, under 300 MB")
        << QByteArray("the bundled piece map") << jkf + QByteArray(",{\"a\":0}").repeated(199'990) + "]}" << once << 300
        << 0 << QByteArray() << 1 << QSize();

    // Too little memory: the board is fine (58 KB, 4096 x 4096), its
    // diagram does not fit. It aborted the program (status 134).
    QTest::newRow("a 4096 x 4096 board at --scale 2 under 150 MB")
        << QByteArray("board of 4096x4096") << bundled << QByteArrayList{"--scale", "2", "--dir", "@/set", "@/pos.txt"}
        << 150 << 1 << QByteArray("zelvanto-render: @/pos.txt: cannot make diagram (Cannot allocate memory)\n") << 0
        << QSize();
    // The enlargement is made by the encoder from the picture drawn: the
    // 8192 x 8192 picture of 32-bit pixels is never held, and the diagram
    // now fits where it did not.
    QTest::newRow("a 4096 x 4096 board at --scale 2 under 500 MB")
        << QByteArray("board of 4096x4096") << bundled << QByteArrayList{"--scale", "2", "--dir", "@/set", "@/pos.txt"}
        << 500 << 0 << QByteArray() << 1 << QSize(8192, 8192);
}

void TestRenderHostile::hostile()
{
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, position);
    QFETCH(QByteArrayList, args);
    QFETCH(int, limitMiB);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QFETCH(int, written);
    QFETCH(QSize, size);
    if (limitMiB > 0 && kAddressSanitizer)
        QSKIP("AddressSanitizer cannot start under an address-space limit");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = QDir(tmp.path()).canonicalPath();
    MakeSetFolder(dir + "/set");
    WriteBytes(dir + "/pos.txt", position);
    Prepare(setup, dir + "/set");
    if (QTest::currentTestFailed())
        return;
    const QByteArray at = QFile::encodeName(dir);
    for (QByteArray& arg : args)
        arg.replace('@', at);
    err.replace('@', at);

    const Run run = render_test::RenderBytes(args, dir, limitMiB);
    QCOMPARE(run.signal, 0);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
    const bool toFile = args.contains("-o");
    const QStringList made =
        toFile ? (QFile::exists(dir + "/out.png") ? QStringList{"out.png"} : QStringList()) : Diagrams(dir + "/set");
    QCOMPARE(made.size(), written);
    QCOMPARE(run.out.count('\n'), written);
    // Nothing half-made is left behind, whatever happened.
    for (const QString& name : FolderEntries(dir + "/set"))
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
    if (size.isValid())
        QCOMPARE(QImageReader(dir + "/set/" + made.value(0)).size(), size);
}

// A batch of six 4096 x 4096 diagrams under too little memory for all of
// them at once (a batch of six aborted at 180 MB). However the memory falls,
// each position is either written or named as having run out of memory, in
// the order given, and the exit status says whether any failed.
void TestRenderHostile::batchShortOfMemory_data()
{
    QTest::addColumn<int>("limitMiB");
    QTest::newRow("180 MB") << 180;
    QTest::newRow("320 MB") << 320;
}

void TestRenderHostile::batchShortOfMemory()
{
    QFETCH(int, limitMiB);
    if (kAddressSanitizer)
        QSKIP("AddressSanitizer cannot start under an address-space limit");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = QDir(tmp.path()).canonicalPath();
    MakeSetFolder(dir + "/set");
    Prepare("board of 4096x4096", dir + "/set");
    const QByteArray bundled = render_test::Example();
    QByteArrayList args{"--dir", QFile::encodeName(dir + "/set")};
    QStringList positions;
    for (int n = 1; n <= 6; ++n) {
        positions << dir + QString("/p%1.txt").arg(n);
        WriteBytes(positions.last(), bundled);
        args << QFile::encodeName(positions.last());
    }

    const Run run = render_test::RenderBytes(args, dir, limitMiB);
    QCOMPARE(run.signal, 0);
    QStringList failed;
    for (const QByteArray& line : run.err.split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray suffix = ": cannot make diagram (Cannot allocate memory)";
        QVERIFY2(line.startsWith("zelvanto-render: ") && line.endsWith(suffix), line.constData());
        failed << QFile::decodeName(line.mid(17, line.size() - 17 - suffix.size()));
    }
    const QStringList made = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(failed.size() + made.size(), 6);
    for (const QString& name : failed)
        QVERIFY2(positions.contains(name), qPrintable(name));
    QStringList expectedNames;
    for (int n = 0; n < made.size(); ++n)
        expectedNames << dir + QString::asprintf("/set/vesk%04d.png", n);
    QCOMPARE(made, expectedNames);
    QCOMPARE(Diagrams(dir + "/set").size(), made.size());
    QCOMPARE(run.status, failed.isEmpty() ? 0 : 1);
    for (const QString& name : FolderEntries(dir + "/set"))
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestRenderHostile)
#include "test_render_hostile.moc"
