// The book style end to end: what a position becomes (each square's kanji,
// which way it faces, each side's line of text), resolved in process; and
// the real program's three files, each checked with a tool of its own:
// poppler for the PDF, librsvg for the SVG, which must look like the PNG.
#include "pipeline/DiagramPipeline.h"
#include "render/RenderOptions.h"
#include "support/FileTestSupport.h"
#include "support/RenderTestSupport.h"
#include "support/ResultTestSupport.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

using namespace zelvanto;
using namespace render_test;

namespace {

const QString kSource = file_test::SourceDir();

QString Text(const std::string& text) { return QString::fromStdString(text); }

// What a line shows, mark and text, with * after the mark of the side to
// move; "" when the line is not shown.
QString Line(const BookLine& line)
{
    if (!line.shown)
        return {};
    return Text(line.mark) + (line.toMove ? "*" : "") + Text(line.text);
}

// The book content of text's position: an SFEN, or, when fileName is
// given, the start of the record text holds, read as a file of that name.
BookContent Content(const QString& text, const QStringList& extra, const QString& fileName = {})
{
    std::vector<std::string> args{"--style", "book"};
    if (fileName.isEmpty())
        args.insert(args.end(), {"--sfen", text.toStdString()});
    else
        args.push_back(fileName.toStdString());
    for (const QString& arg : extra)
        args.push_back(arg.toStdString());
    const ParsedArguments parsed = ParseRenderArguments(args);
    if (parsed.request != ParsedArguments::Request::Render)
        qFatal("%s", parsed.message.c_str());
    DiagramOptions options = parsed.options.diagram;
    options.dir = kSource.toStdString() + "/res/";
    const DiagramSet set(options);
    const Expected<NotationInput> input = fileName.isEmpty()
        ? ReadInputSfen(parsed.options.sfens.front())
        : ReadInputBytes(text.toStdString(), fileName.toStdString());
    if (!input.ok())
        qFatal("%s", input.result().cause().c_str());
    const Expected<ResolvedPosition> resolved = ResolvePosition(*input, {}, options, set);
    if (!resolved.ok())
        qFatal("%s", resolved.result().cause().c_str());
    return BookContentOf(*resolved, options);
}

// Runs a program of the tests' tools, giving its standard output.
QByteArray Tool(const QString& program, const QStringList& args, int* status = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    if (status)
        *status = process.exitCode();
    return process.readAllStandardOutput();
}

} // namespace

class TestRenderBook : public QObject {
    Q_OBJECT

private slots:
    void sidesLines_data();
    void sidesLines();
    void handicapSides_data();
    void handicapSides();
    void squares();
    void layoutThroughTheMap();
    void pdfIsOnePageOfTheDiagramsSize();
    void svgLooksLikeThePng();
    void numberedNamesTakeTheFormatsExtension();
};

void TestRenderBook::sidesLines_data()
{
    QTest::addColumn<QString>("sfen");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("above");
    QTest::addColumn<QString>("below");

    const QString held = "4k4/9/9/9/9/9/9/9/4K4 b RB2Pg 1";
    QTest::newRow("both hands, 先手 to move") << held << QStringList{"--hands"} << "☖後手　持駒　金"
                                              << "☗*先手　持駒　飛角歩二"
                                              << ""
                                              << "";
    QTest::newRow("後手 to move, nothing in hand")
        << "4k4/9/9/9/9/9/9/9/4K4 w - 2" << QStringList{"--hands"} << "☖*後手　持駒　なし"
        << "☗先手　持駒　なし"
        << ""
        << "";
    QTest::newRow("names in place of 先手 and 後手")
        << held << QStringList{"--hands", "--black", "羽生", "--white", "Fujii Sota"} << "☖Fujii Sota　持駒　金"
        << "☗*羽生　持駒　飛角歩二"
        << ""
        << "";
    QTest::newRow("seen from 後手: 後手's hand beside the viewer")
        << held << QStringList{"--hands", "--flip"} << "☗*先手　持駒　飛角歩二"
        << "☖後手　持駒　金"
        << ""
        << "";
    QTest::newRow("先手's hand alone, as tsume problems print it") << held << QStringList{"--hands-black"} << ""
                                                                   << "☗*先手　持駒　飛角歩二"
                                                                   << ""
                                                                   << "";
    QTest::newRow("no hands: names above and below") << held << QStringList{"--black", "A", "--white", "B"} << ""
                                                     << ""
                                                     << "☖B"
                                                     << "☗*A";
    QTest::newRow("every count a hand can hold")
        << "k8/9/9/9/9/9/9/9/8K b 2R2B4G4S4N4L18P 1" << QStringList{"--hands"} << "☖後手　持駒　なし"
        << "☗*先手　持駒　飛二角二金四銀四桂四香四歩十八"
        << ""
        << "";
}

void TestRenderBook::sidesLines()
{
    QFETCH(QString, sfen);
    QFETCH(QStringList, options);
    const BookContent content = Content(sfen, options);
    QTEST(Line(content.left), "left");
    QTEST(Line(content.right), "right");
    QTEST(Line(content.above), "above");
    QTEST(Line(content.below), "below");
}

// A handicap game's sides are 下手 and 上手, whichever notation says it is
// one; an even game's stay 先手 and 後手.
void TestRenderBook::handicapSides_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    const QString jkfBoard = R"("moves":[{}]})";
    QTest::newRow("KIF 手合割 二枚落ち") << "手合割：二枚落ち\n手数----指手---------消費時間--\n"
                                         << "g.kif"
                                         << "☖*上手　持駒　なし"
                                         << "☗下手　持駒　なし";
    QTest::newRow("KIF 手合割 平手") << "手合割：平手\n"
                                     << "g.kif"
                                     << "☖後手　持駒　なし"
                                     << "☗*先手　持駒　なし";
    QTest::newRow("KI2 手合割 香落ち") << "手合割：香落ち\n△３四歩\n"
                                       << "g.ki2"
                                       << "☖上手　持駒　なし"
                                       << "☗*下手　持駒　なし";
    QString bod = "上手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n";
    for (int rank = 0; rank < 9; ++rank)
        bod += "| ・ ・ ・ ・" + QString(rank == 0 ? "v玉" : rank == 8 ? " 玉" : " ・") + " ・ ・ ・ ・|\n";
    bod += "+---------------------------+\n下手の持駒：歩\n上手番\n";
    QTest::newRow("BOD 上手's hand line") << bod << "p.bod"
                                          << "☖*上手　持駒　なし"
                                          << "☗下手　持駒　歩";
    QTest::newRow("KIF names 下手 and 上手, given") << "下手：A\n上手：B\n"
                                                    << "g.kif"
                                                    << "☖B　持駒　なし"
                                                    << "☗*A　持駒　なし";
    QTest::newRow("JKF preset 4") << R"({"header":{},"initial":{"preset":"4"},)" + jkfBoard << "g.jkf"
                                  << "☖*上手　持駒　なし"
                                  << "☗下手　持駒　なし";
    QTest::newRow("JKF preset HIRATE") << R"({"header":{},"initial":{"preset":"HIRATE"},)" + jkfBoard << "g.jkf"
                                       << "☖後手　持駒　なし"
                                       << "☗*先手　持駒　なし";
    QTest::newRow("CSA PI taking pieces away") << "PI82HI22KA\n-\n"
                                               << "g.csa"
                                               << "☖*上手　持駒　なし"
                                               << "☗下手　持駒　なし";
}

void TestRenderBook::handicapSides()
{
    QFETCH(QString, record);
    QFETCH(QString, file);
    const BookContent content = Content(record, {"--hands"}, file);
    QTEST(Line(content.left), "left");
    QTEST(Line(content.right), "right");
}

// Each piece's kanji, one character, 後手's turned; both kings 玉 unless
// 後手's is asked as 王; and seen from 後手, the board turned round: 先手's
// pieces stand upside down at the top.
void TestRenderBook::squares()
{
    const QString sfen = "k+r+b+s+n+l+p2/9/9/9/9/9/9/9/K+R+B+S+N+L+PGR b - 1";
    QStringList drawn;
    const BookContent plain = Content(sfen, {});
    for (const int n : {0, 1, 2, 3, 4, 5, 6, 72, 79, 80})
        drawn << Text(plain.squares[size_t(n)].glyph) + (plain.squares[size_t(n)].turned ? "v" : "");
    QCOMPARE(drawn.join(' '), QString("玉v 龍v 馬v 全v 圭v 杏v とv 玉 金 飛"));

    QCOMPARE(Text(Content(sfen, {"--white-king-ou"}).squares[0].glyph), QString("王"));
    QCOMPARE(Text(Content(sfen, {"--white-king-ou"}).squares[72].glyph), QString("玉"));

    const BookContent flipped = Content(sfen, {"--flip"});
    QCOMPARE(Text(flipped.squares[80].glyph), QString("玉"));
    QVERIFY(!flipped.squares[80].turned); // 後手's king, near the viewer
    QCOMPARE(Text(flipped.squares[8].glyph), QString("玉"));
    QVERIFY(flipped.squares[8].turned); // 先手's, across the board
    QVERIFY(flipped.flipped);
}

// A layout is read through the map; a name the map lacks fails that input
// alone, naming it.
void TestRenderBook::layoutThroughTheMap()
{
    RenderSet set;
    QVERIFY(QFile::copy(kSource + "/res/pieces.map", set.dir + "/pieces.map"));
    const QString out = set.tmp.path() + "/o.png";
    Run run = Render({"--style", "book", "--dir", set.dir, "-o", out, set.positionFile});
    QCOMPARE(run.status, 0);
    QCOMPARE(QImage(out).width(), 800);

    QByteArray unknown = file_test::ReadBytes(set.positionFile);
    unknown.replace(0, unknown.indexOf('\r'), "fu.png");
    file_test::WriteBytes(set.tmp.path() + "/unknown.txt", unknown);
    run =
        Render({"--style", "book", "--dir", set.dir, "-o", set.tmp.path() + "/u.png", set.tmp.path() + "/unknown.txt"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("unknown.txt") && run.err.contains("fu.png"), run.err.constData());
}

// One page, 600 points wide for 800 pixels and as tall as the PNG of the
// same diagram in the same proportion; its text text, in fonts it carries,
// so that it reads the same where they are not installed; the same bytes
// from two runs, and dated only by SOURCE_DATE_EPOCH.
void TestRenderBook::pdfIsOnePageOfTheDiagramsSize()
{
    QTemporaryDir tmp;
    const QStringList diagram{"--style", "book",           "--hands", "--title",
                              "題",      "--caption-auto", "--sfen",  "position startpos moves 7g7f 3c3d"};
    QCOMPARE(Render(diagram + QStringList{"-o", tmp.path() + "/a.pdf"}).status, 0);
    QCOMPARE(Render(diagram + QStringList{"-o", tmp.path() + "/b.pdf"}).status, 0);
    QCOMPARE(Render(diagram + QStringList{"-o", tmp.path() + "/a.png"}).status, 0);
    const QImage png(tmp.path() + "/a.png");
    QCOMPARE(png.width(), 800);

    const QString info = QString::fromUtf8(Tool("pdfinfo", {tmp.path() + "/a.pdf"}));
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    const QString size = QString("Page size:\\s+600 x %1 pts").arg(png.height() * 3 / 4);
    QVERIFY2(info.contains(QRegularExpression(size)), qPrintable(info));
    QVERIFY2(!info.contains("CreationDate"), qPrintable(info));

    // pdffonts lists a header of two lines and then one line a font, whose
    // columns end: emb sub uni object ID.
    const QStringList fonts =
        QString::fromUtf8(Tool("pdffonts", {tmp.path() + "/a.pdf"})).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(fonts.size() > 2, qPrintable(fonts.join('\n')));
    const QRegularExpression embedded(R"(\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
    for (const QString& font : fonts.mid(2)) {
        const QRegularExpressionMatch match = embedded.match(font);
        QVERIFY2(match.hasMatch() && match.captured(1) == "yes", qPrintable(font));
    }
    // Every character of the sheet is there to be read: 後手's turned
    // pieces, the numbers, the hands, the title and the caption. The font
    // maps some ideographs and the Kangxi radicals drawn alike to one glyph,
    // and the text may name the radical: compatibility forms are folded.
    const QString text = QString::fromUtf8(Tool("pdftotext", {tmp.path() + "/a.pdf", "-"}))
                             .normalized(QString::NormalizationForm_KC)
                             .remove(QRegularExpression("\\s"));
    for (const char* expected :
         {"題", "持駒", "なし", "香", "桂", "銀", "金", "玉", "飛", "角", "九", "2手目△3四歩まで"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + (" in: " + text)));
    QCOMPARE(text.count(QString::fromUtf8("歩")), 18 + 1); // the pawns and the caption's

    QCOMPARE(file_test::ReadBytes(tmp.path() + "/a.pdf"), file_test::ReadBytes(tmp.path() + "/b.pdf"));

    QProcess dated;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SOURCE_DATE_EPOCH", "1700000000");
    dated.setProcessEnvironment(env);
    dated.start(RenderExe(), diagram + QStringList{"-o", tmp.path() + "/c.pdf"});
    QVERIFY(dated.waitForFinished(60000));
    QCOMPARE(dated.exitCode(), 0);
    const QString datedInfo = QString::fromUtf8(Tool("pdfinfo", {"-isodates", tmp.path() + "/c.pdf"}));
    QVERIFY2(datedInfo.contains("2023-11-14T22:13:20"), qPrintable(datedInfo));
}

// The SVG is XML with no <text> (every glyph an outline), and drawn by
// another renderer it is the PNG: an RMSE under 1 % and no pixel off by
// more than a quarter, at two widths and with every part of a sheet.
void TestRenderBook::svgLooksLikeThePng()
{
    QTemporaryDir tmp;
    for (const char* width : {"400", "800"}) {
        const QStringList diagram{"--style",
                                  "book",
                                  "--size",
                                  width,
                                  "--hands",
                                  "--last-move",
                                  "--caption-auto",
                                  "--title",
                                  "題名 Title",
                                  "--sfen",
                                  "position sfen lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b "
                                  "2P 1 moves 7g7f 3c3d 8h2b+"};
        const QString svg = tmp.path() + "/d" + width + ".svg";
        const QString png = tmp.path() + "/d" + width + ".png";
        QCOMPARE(Render(diagram + QStringList{"-o", svg}).status, 0);
        QCOMPARE(Render(diagram + QStringList{"-o", png}).status, 0);

        QXmlStreamReader xml(file_test::ReadBytes(svg));
        int texts = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
                ++texts;
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(texts, 0);

        const QString raster = tmp.path() + "/r" + width + ".png";
        int status = -1;
        Tool("rsvg-convert", {svg, "-o", raster}, &status);
        QCOMPARE(status, 0);
        const QImage a = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(raster).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(b.size(), a.size());
        double squares = 0;
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                for (const int shift : {0, 8, 16}) {
                    const int d = qAbs(int((a.pixel(x, y) >> shift) & 0xff) - int((b.pixel(x, y) >> shift) & 0xff));
                    squares += double(d) * d;
                    worst = std::max(worst, d);
                }
        const double rmse = std::sqrt(squares / (3.0 * a.width() * a.height())) / 255;
        QVERIFY2(rmse < 0.01, qPrintable(QString("%1 px: RMSE %2").arg(width).arg(rmse)));
        QVERIFY2(worst <= 255 / 4, qPrintable(QString("%1 px: a pixel off by %2").arg(width).arg(worst)));
    }
}

// Numbered diagrams take the format's extension, each format numbered on
// its own, and the PNG and picture-style names stay as they were.
void TestRenderBook::numberedNamesTakeTheFormatsExtension()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/";
    file_test::WriteBytes(dir + "vesk0000.png", "taken");
    file_test::WriteBytes(dir + "vesk0000.svg", "taken");
    const Run run = Render({"--style", "book", "--format", "svg", "--dir", dir, "--sfen", "position startpos", "--sfen",
                            "position startpos moves 7g7f"});
    QCOMPARE(run.status, 0);
    QCOMPARE(Lines(run.out), QStringList({dir + "vesk0001.svg", dir + "vesk0002.svg"}));
    QCOMPARE(file_test::ReadBytes(dir + "vesk0000.svg"), QByteArray("taken"));
    const Run pdf = Render({"--style", "book", "--format", "pdf", "--dir", dir, "--sfen", "position startpos"});
    QCOMPARE(Lines(pdf.out), QStringList({dir + "vesk0000.pdf"}));
    QVERIFY(file_test::ReadBytes(dir + "vesk0000.pdf").startsWith("%PDF-"));
}

QTEST_MAIN(TestRenderBook)
#include "test_render_book.moc"
