// Zelvanto — the sheet around a board: what a position's sheet shows
// (hands, names, caption) resolved in process, flipped or not, the sheet
// drawn around the very diagram that is drawn alone, and the renderer
// keeping every sheet of a record one size and within its limit.
#include "pipeline/DiagramPipeline.h"
#include "support/FileTestSupport.h"
#include "support/RenderTestSupport.h"
#include "support/ResultTestSupport.h"

#include <QtTest>

using namespace zelvanto;

using namespace render_test;

namespace {

const QString kSource = file_test::SourceDir();

// 先手 holds three pawns, 後手 a rook.
const std::string kHands = "4k4/9/9/9/9/9/9/9/4K4 b 3Pr 1";

// The bundled set with its map, in a scratch folder, and options for it.
struct Set {
    Set()
    {
        QVERIFY(QFile::copy(kSource + "/res/pieces.map", set.dir + "/pieces.map"));
        options.dir = set.dir.toStdString() + "/";
    }
    RenderSet set;
    DiagramOptions options;
};

NotationInput Read(const std::string& text, const char* file)
{
    Expected<NotationInput> input = ReadNotation(text, file);
    if (!input.ok())
        qFatal("%s", input.result().cause().c_str());
    return std::move(*input);
}

Expected<ResolvedPosition> Resolve(const Set& s, const NotationInput& input)
{
    const DiagramSet set(s.options);
    return ResolvePosition(input, {}, s.options, set);
}

// The hand's counts, 飛 to 歩, and its pictures where it holds any.
QString Hand(const std::optional<HandShown>& hand)
{
    if (!hand)
        return "none";
    QStringList held;
    for (size_t k = 0; k < hand->counts.size(); ++k)
        if (hand->counts[k] > 0)
            held << QString::number(hand->counts[k]) + " " + QString::fromStdString(hand->pictures[k]);
    return QString::fromStdString(hand->mark) + ": " + (held.isEmpty() ? QString("なし") : held.join(", "));
}

// Pixels alike, whatever the formats.
bool Same(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// The top-left corners at which part stands in whole, pixel for pixel.
QList<QPoint> Find(const QImage& whole, const QImage& part)
{
    const QImage w = whole.convertToFormat(QImage::Format_RGB32);
    const QImage p = part.convertToFormat(QImage::Format_RGB32);
    QList<QPoint> found;
    for (int y = 0; y + p.height() <= w.height(); ++y)
        for (int x = 0; x + p.width() <= w.width(); ++x) {
            if (w.pixel(x, y) != p.pixel(0, 0))
                continue;
            bool same = true;
            for (int j = 0; same && j < p.height(); ++j)
                same = std::equal(reinterpret_cast<const QRgb*>(p.constScanLine(j)),
                                  reinterpret_cast<const QRgb*>(p.constScanLine(j)) + p.width(),
                                  reinterpret_cast<const QRgb*>(w.constScanLine(y + j)) + x);
            if (same)
                found.append({x, y});
        }
    return found;
}

} // namespace

class TestRenderSheet : public QObject {
    Q_OBJECT

private slots:
    void handsTradePlacesUnderFlip();
    void names_data();
    void names();
    void layout();
    void textsAreCleaned_data();
    void textsAreCleaned();
    void sheetAroundTheDiagram();
    void handsInTheSetsPictures();
    void allMovesOneSize();
    void limitOnTheWholeSheet();
};

void TestRenderSheet::handsTradePlacesUnderFlip()
{
    Set s;
    s.options.hands = true;
    const NotationInput input = Read(kHands, "p.sfen");
    Expected<ResolvedPosition> resolved = Resolve(s, input);
    QCOMPARE(Outcome(resolved), Result());
    QCOMPARE(Hand(resolved->right), QString("▲: 3 ▲歩.PNG"));
    QCOMPARE(Hand(resolved->left), QString("△: 1 △飛.PNG"));

    // From 後手's side 後手's hand is beside the viewer, and each hand shows
    // its pieces the way the flipped board shows them.
    s.options.flip = true;
    resolved = Resolve(s, input);
    QCOMPARE(Outcome(resolved), Result());
    QCOMPARE(Hand(resolved->right), QString("△: 1 ▲飛.PNG"));
    QCOMPARE(Hand(resolved->left), QString("▲: 3 △歩.PNG"));
}

void TestRenderSheet::names_data()
{
    QTest::addColumn<QStringList>("flags");
    // Where each name went: "right|left|above|below".
    QTest::addColumn<QString>("places");
    QTest::newRow("no hands: 後手 above, 先手 below") << QStringList{} << "||△後|▲先";
    QTest::newRow("no hands, flipped") << QStringList{"flip"} << "||▲先|△後";
    QTest::newRow("both hands: each heads its own") << QStringList{"hands"} << "先|後||";
    QTest::newRow("both hands, flipped") << QStringList{"hands", "flip"} << "後|先||";
    QTest::newRow("先手's hand alone: 後手 above") << QStringList{"black"} << "先||△後|";
    QTest::newRow("先手's hand alone, flipped") << QStringList{"black", "flip"} << "|先||△後";
    QTest::newRow("--black and --white '' over the record's") << QStringList{"hands", "names"} << "B|||";
}

void TestRenderSheet::names()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, places);
    Set s;
    // A title asks for a sheet whatever else the row asks for, and takes
    // none of the names' places.
    s.options.title = "題";
    s.options.hands = flags.contains("hands");
    s.options.handsBlack = flags.contains("black");
    s.options.flip = flags.contains("flip");
    if (flags.contains("names")) {
        s.options.black.emplace(1, 'B'); // not = "B": GCC 12 sees a false overlap there
        s.options.white.emplace();
    }
    const NotationInput input = Read("先手：先\n後手：後\n手合割：平手\n手数----指手--\n", "g.kif");
    const Expected<ResolvedPosition> resolved = Resolve(s, input);
    QCOMPARE(Outcome(resolved), Result());
    const auto name = [](const std::optional<HandShown>& hand) {
        return hand ? QString::fromStdString(hand->name) : QString();
    };
    const QString got = QStringList{name(resolved->right), name(resolved->left),
                                    QString::fromStdString(resolved->above), QString::fromStdString(resolved->below)}
                            .join('|');
    QCOMPARE(got, places);
}

void TestRenderSheet::layout()
{
    Set s;
    s.options.hands = true;
    NotationInput input;
    input.notation = Notation::Layout;
    input.names.assign(81, "空白.PNG");
    const Expected<ResolvedPosition> resolved = Resolve(s, input);
    QCOMPARE(Outcome(resolved), Result());
    QCOMPARE(Hand(resolved->right), QString("▲: なし"));
    QCOMPARE(Hand(resolved->left), QString("△: なし"));
    s.options.captionAuto = true;
    const Expected<ResolvedPosition> captioned = Resolve(s, input);
    QVERIFY(!captioned.ok());
    QCOMPARE(captioned.result().action(), std::string("cannot write the caption"));
}

void TestRenderSheet::textsAreCleaned_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("drawn");
    // U+009C is what Qt takes for the end of a string's first length variant:
    // kept, it would cut the text silently.
    QTest::newRow("U+009C") << QString::fromUtf8("題\u009c名") << QString::fromUtf8("題名");
    QTest::newRow("C0 controls, a line feed and DEL") << QString::fromUtf8("a\x01"
                                                                           "b\nc\x7f")
                                                      << QString("abc");
    QTest::newRow("C1 controls") << QString::fromUtf8("\u0080x\u009f"
                                                      "y")
                                 << QString("xy");
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf8("一\u2028二\u2029三") << QString::fromUtf8("一二三");
    QTest::newRow("text that needs nothing taken out")
        << QString::fromUtf8("▲羽生 40手目 Ａ") << QString::fromUtf8("▲羽生 40手目 Ａ");
}

// Titles, captions and names are drawn without what no sheet should draw,
// whether the options give them or a record does.
void TestRenderSheet::textsAreCleaned()
{
    QFETCH(QString, given);
    QFETCH(QString, drawn);
    Set s;
    s.options.title = given.toStdString();
    s.options.caption = given.toStdString();
    s.options.hands = true;
    // A record's line holds no line feed of its own.
    const std::string name = QString(given).remove('\n').toStdString();
    const NotationInput input = Read("先手：" + name + "\n後手：" + name + "\n手合割：平手\n", "g.kif");
    const Expected<ResolvedPosition> resolved = Resolve(s, input);
    QCOMPARE(Outcome(resolved), Result());
    QCOMPARE(QString::fromStdString(resolved->title), drawn);
    QCOMPARE(QString::fromStdString(resolved->caption), drawn);
    QCOMPARE(QString::fromStdString(resolved->right->name), drawn);
    QCOMPARE(QString::fromStdString(resolved->left->name), drawn);
}

// The sheet is drawn around the very diagram the position draws alone, and
// an enlarged sheet is the small one with every pixel made a square.
void TestRenderSheet::sheetAroundTheDiagram()
{
    Set s;
    const NotationInput input = Read(kHands, "p.sfen");
    const auto draw = [&](const DiagramOptions& options) {
        DiagramSet set(options);
        static_cast<void>(set.readyText(qEnvironmentVariable("ZELVANTO_BIN_DIR").toStdString() + "/"));
        const Expected<ResolvedPosition> resolved = ResolvePosition(input, {}, options, set);
        if (!resolved.ok())
            return QImage();
        const Expected<Diagram> diagram = DrawDiagram(*resolved, options, set);
        if (!diagram.ok())
            return QImage();
        // As the file has it: the encoder makes the enlargement.
        const Expected<std::string> png = EncodeDiagram(*diagram, DiagramFormat::Png);
        return png.ok() ? QImage::fromData(QByteArray::fromStdString(*png), "PNG") : QImage();
    };
    const QImage board = draw(s.options);
    DiagramOptions sheetOptions = s.options;
    sheetOptions.hands = true;
    sheetOptions.title = "題";
    sheetOptions.captionAuto = true;
    const QImage drawn = draw(sheetOptions);
    QVERIFY(!board.isNull() && !drawn.isNull());
    QVERIFY(drawn.width() > board.width() && drawn.height() > board.height());
    int found = 0;
    for (int y = 0; y + board.height() <= drawn.height(); ++y)
        for (int x = 0; x + board.width() <= drawn.width(); ++x)
            found += Same(drawn.copy(x, y, board.width(), board.height()), board);
    QCOMPARE(found, 1);
    // Enlarged after drawing, pixel for pixel: the text as crisp as the board.
    // (Compared by colour: the file's form is not the drawing's.)
    sheetOptions.scale = 3;
    const QImage enlarged = draw(sheetOptions).convertToFormat(QImage::Format_RGB32);
    const QImage small = drawn.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(enlarged.size(), small.size() * 3);
    for (int y = 0; y < enlarged.height(); ++y)
        for (int x = 0; x < enlarged.width(); ++x)
            if (enlarged.pixel(x, y) != small.pixel(x / 3, y / 3))
                QFAIL(qPrintable(QString("pixel %1, %2 differs").arg(x).arg(y)));
}

// On a set of large squares the hands show the set's own pictures at their
// size: 先手's pawn right of the board, 後手's rook left of it, each once,
// with the board drawn whole between them.
void TestRenderSheet::handsInTheSetsPictures()
{
    const QString wood = kSource + "/res/sets/wood";
    DiagramOptions options;
    options.dir = wood.toStdString() + "/";
    options.hands = true;
    DiagramSet set(options);
    static_cast<void>(set.readyText(qEnvironmentVariable("ZELVANTO_BIN_DIR").toStdString() + "/"));
    const NotationInput input = Read(kHands, "p.sfen");
    const Expected<ResolvedPosition> resolved = ResolvePosition(input, {}, options, set);
    QCOMPARE(Outcome(resolved), Result());
    const Expected<Diagram> sheet = DrawDiagram(*resolved, options, set);
    QCOMPARE(Outcome(sheet), Result());
    DiagramOptions boardOnly = options;
    boardOnly.hands = false;
    const Expected<Diagram> board = DrawDiagram(*ResolvePosition(input, {}, boardOnly, set), boardOnly, set);
    QCOMPARE(Outcome(board), Result());

    const QList<QPoint> boardAt = Find(sheet->image, board->image);
    QCOMPARE(boardAt.size(), 1);
    const QList<QPoint> pawn = Find(sheet->image, QImage(wood + "/image/▲歩.PNG"));
    const QList<QPoint> rook = Find(sheet->image, QImage(wood + "/image/△飛.PNG"));
    QCOMPARE(pawn.size(), 1);
    QCOMPARE(rook.size(), 1);
    QVERIFY(pawn[0].x() >= boardAt[0].x() + board->image.width());
    QVERIFY(rook[0].x() + QImage(wood + "/image/△飛.PNG").width() <= boardAt[0].x());
}

void TestRenderSheet::allMovesOneSize()
{
    Set s;
    const Run run = Render(
        {"--dir", s.set.dir, "--all-moves", "--hands", "--caption-auto", kSource + "/tests/position/data/game.kif"});
    QCOMPARE(run.status, 0);
    const QStringList written = Lines(run.out);
    QCOMPARE(written.size(), 141); // the start and 140 moves
    const QSize size = QImage(written.front()).size();
    QVERIFY(size.width() > 122);
    for (const QString& file : written)
        QCOMPARE(QImage(file).size(), size);
}

void TestRenderSheet::limitOnTheWholeSheet()
{
    // A board that fits the limit enlarged eight times (8128 pixels a side),
    // and a title that takes its sheet past it.
    Set s;
    QImage board(1016, 1016, QImage::Format_RGB32);
    board.fill(Qt::white);
    QFile::remove(s.set.dir + "/board.png");
    QVERIFY(board.save(s.set.dir + "/board.png"));
    const Run run = Render({"--dir", s.set.dir, "--scale", "8", "--title", "題", s.set.positionFile});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("cannot enlarge the diagram to 8160 x "), run.err.constData());
    QVERIFY(Diagrams(s.set.dir).isEmpty());
}

QTEST_MAIN(TestRenderSheet)
#include "test_render_sheet.moc"
