// Zelvanto — the sheet around a board diagram: the board's pixels kept, the
// hands, names and captions laid around it, one size whatever a hand holds.
// Texts are found by drawing the same glyphs here and looking for them, so
// that no expectation comes from the layout under test.
#include "diagram/Sheet.h"
#include "diagram/SheetFont.h"
#include "support/DiagramReference.h"
#include "support/TestImages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QtTest>

using namespace zelvanto;

namespace {

QFont Font()
{
    const Expected<FolderHandle> program = FolderHandle::Open(qEnvironmentVariable("ZELVANTO_BIN_DIR").toStdString());
    const Expected<QFont> font =
        program.ok() ? LoadSheetFont(*program, kBundledFontFile, kBundledFontSize) : Expected<QFont>(program.result());
    if (!font.ok())
        qFatal("the bundled font: %s", font.result().cause().c_str());
    return *font;
}

// Every place where needle stands in image, pixel for pixel, within area.
QList<QPoint> FindAll(const QImage& image, const QImage& needle, QRect area = {})
{
    const QImage hay = image.convertToFormat(QImage::Format_ARGB32);
    const QImage n = needle.convertToFormat(QImage::Format_ARGB32);
    if (area.isNull())
        area = hay.rect();
    QList<QPoint> found;
    for (int y = area.top(); y + n.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + n.width() <= area.right() + 1; ++x) {
            bool same = true;
            for (int j = 0; j < n.height() && same; ++j)
                same = std::equal(reinterpret_cast<const QRgb*>(n.constScanLine(j)),
                                  reinterpret_cast<const QRgb*>(n.constScanLine(j)) + n.width(),
                                  reinterpret_cast<const QRgb*>(hay.constScanLine(y + j)) + x);
            if (same)
                found.push_back({x, y});
        }
    return found;
}

// text as the font draws it, black on white, cropped to its ink.
QImage Glyphs(const QString& text, const QFont& font)
{
    QImage canvas(64, 32, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 20, text);
    painter.end();
    QRect ink;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return canvas.copy(ink);
}

// The 7 kinds of a hand, each a picture of its own size and pattern.
std::vector<QImage> Pictures(int seed)
{
    std::vector<QImage> pictures;
    for (int i = 0; i < 7; ++i)
        pictures.push_back(image_test::Pattern(9 + i % 3, 10 + i % 4, seed + i));
    return pictures;
}

HandColumn Hand(const char* mark, std::vector<int> counts, int seed)
{
    HandColumn column;
    column.shown = true;
    column.mark = mark;
    column.pictures = Pictures(seed);
    column.counts = std::move(counts);
    return column;
}

const QImage& Board()
{
    static const QImage board = image_test::Pattern(122, 120, 7);
    return board;
}

} // namespace

class TestSheet : public QObject {
    Q_OBJECT

private slots:
    void nothingAskedIsTheBoard();
    void boardKeptAndTextsWhereAsked();
    void handOfThreePawns();
    void emptyHandsSayNone();
    void smoothTextInSixteenGreys();
    void sizeDoesNotDependOnTheHand();
    void missingGlyphFromFallback();
    void kanjiCount_data();
    void kanjiCount();
};

void TestSheet::nothingAskedIsTheBoard()
{
    const QImage sheet = ComposeSheet(Board(), SheetContent(), Font())->image;
    QCOMPARE(image_test::FirstDifference(sheet, Board()), QString());
    QCOMPARE(SheetSize(Board().size(), SheetContent(), Font()), Board().size());
}

void TestSheet::boardKeptAndTextsWhereAsked()
{
    const QFont font = Font();
    SheetContent content;
    content.title = "題名";
    content.above = "△後手";
    content.below = "▲先手";
    content.caption = "四十手目";
    const QImage sheet = ComposeSheet(Board(), content, font)->image;
    const QList<QPoint> boards = FindAll(sheet, Board());
    QCOMPARE(boards.size(), 1);
    QCOMPARE(boards.front(), SheetBoardOrigin(Board().size(), content, font));
    QCOMPARE(sheet.size(), SheetSize(Board().size(), content, font));
    const int top = boards.front().y();
    const int bottom = top + Board().height();
    const auto findOnce = [&](const char* text, QRect band) {
        const QList<QPoint> at = FindAll(sheet, Glyphs(QString::fromUtf8(text), font), band);
        return at.size() == 1 ? at.front() : QPoint(-1, -1);
    };
    const QRect aboveBoard(0, 0, sheet.width(), top);
    const QRect belowBoard(0, bottom, sheet.width(), sheet.height() - bottom);
    const QPoint title = findOnce("題名", aboveBoard);
    const QPoint white = findOnce("後手", aboveBoard);
    const QPoint black = findOnce("先手", belowBoard);
    const QPoint caption = findOnce("四十手目", belowBoard);
    for (const QPoint& p : {title, white, black, caption})
        QVERIFY(p.x() >= 0);
    QVERIFY(title.y() < white.y()); // the title above everything
    QVERIFY(black.y() < caption.y()); // the caption the last line
}

void TestSheet::handOfThreePawns()
{
    const QFont font = Font();
    SheetContent content;
    content.right = Hand("▲", {0, 0, 0, 0, 0, 0, 3}, 100);
    const QImage sheet = ComposeSheet(Board(), content, font)->image;
    const QPoint board = SheetBoardOrigin(Board().size(), content, font);
    QCOMPARE(FindAll(sheet, Board()), QList<QPoint>{board});
    const QRect column(board.x() + Board().width(), 0, sheet.width() - board.x() - Board().width(), sheet.height());
    const QImage& pawn = content.right.pictures[6];
    const QList<QPoint> pawns = FindAll(sheet, pawn, column);
    QCOMPARE(pawns.size(), 1);
    // 三 beside it, within its row; nothing else of the hand drawn.
    const QRect beside(pawns.front().x() + pawn.width(), pawns.front().y() - 2, 24, pawn.height() + 4);
    QCOMPARE(FindAll(sheet, Glyphs("三", font), beside.intersected(sheet.rect())).size(), 1);
    for (int i = 0; i < 6; ++i)
        QVERIFY2(FindAll(sheet, content.right.pictures[size_t(i)]).isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(FindAll(sheet, Glyphs("な", font)).isEmpty());
    // Headed ▲, above the pawn.
    const QList<QPoint> marks = FindAll(sheet, Glyphs("▲", font), column);
    QCOMPARE(marks.size(), 1);
    QVERIFY(marks.front().y() < pawns.front().y());
}

// In the smooth face, texts keep to sixteen even greys, so that a set of
// few colours keeps a palette; the board and the hands' pictures, drawn
// after them, are copied untouched.
void TestSheet::smoothTextInSixteenGreys()
{
    const Expected<FolderHandle> program = FolderHandle::Open(qEnvironmentVariable("ZELVANTO_BIN_DIR").toStdString());
    QVERIFY(program.ok());
    const Expected<QFont> font = LoadSheetFont(*program, kMinchoFontFile, SheetTextSize(48));
    QVERIFY(font.ok());
    SheetContent content;
    content.left = Hand("☖", {1, 0, 0, 0, 0, 0, 2}, 400);
    content.right = Hand("☗", {0, 0, 0, 0, 0, 0, 0}, 500);
    content.left.name = "後手 Gote";
    content.caption = "４０手目 △５二金 まで";
    const QImage sheet = ComposeSheet(Board(), content, *font)->image;
    const QPoint board = SheetBoardOrigin(Board().size(), content, *font);
    QCOMPARE(FindAll(sheet, Board()), QList<QPoint>{board});
    QRegion copied(QRect(board, Board().size()));
    for (const size_t i : {size_t(0), size_t(6)}) {
        const QImage& picture = content.left.pictures[i];
        const QList<QPoint> at = FindAll(sheet, picture);
        QCOMPARE(at.size(), 1);
        copied += QRect(at.front(), picture.size());
    }
    int between = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            if (copied.contains(QPoint(x, y)))
                continue;
            const QRgb c = sheet.pixel(x, y);
            QVERIFY2(qRed(c) == qBlue(c) && qGreen(c) == qBlue(c) && qBlue(c) % 17 == 0,
                     qPrintable(QString("(%1, %2) is %3").arg(x).arg(y).arg(c, 8, 16)));
            between += qBlue(c) != 0 && qBlue(c) != 255;
        }
    QVERIFY2(between > 100, "the text is not smooth");
}

void TestSheet::emptyHandsSayNone()
{
    const QFont font = Font();
    SheetContent content;
    content.left = Hand("△", std::vector<int>(7, 0), 200);
    content.right = Hand("▲", std::vector<int>(7, 0), 300);
    const QImage sheet = ComposeSheet(Board(), content, font)->image;
    const QPoint board = SheetBoardOrigin(Board().size(), content, font);
    // なし set as the column is, し under な.
    const QList<QPoint> na = FindAll(sheet, Glyphs("な", font));
    const QList<QPoint> shi = FindAll(sheet, Glyphs("し", font));
    QCOMPARE(na.size(), 2);
    QCOMPARE(shi.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(shi[i].y() >= na[i].y() + Glyphs("な", font).height());
        QVERIFY(qAbs(shi[i].x() - na[i].x()) < 4);
    }
    QVERIFY(na[0].x() < board.x() || na[1].x() < board.x());
    QVERIFY(na[0].x() > board.x() + Board().width() || na[1].x() > board.x() + Board().width());
    QCOMPARE(FindAll(sheet, Glyphs("△", font), QRect(0, 0, board.x(), sheet.height())).size(), 1);
}

void TestSheet::sizeDoesNotDependOnTheHand()
{
    const QFont font = Font();
    SheetContent empty;
    empty.left = Hand("△", std::vector<int>(7, 0), 1);
    empty.right = Hand("▲", std::vector<int>(7, 0), 2);
    empty.caption = "1手目 ▲７六歩 まで";
    SheetContent full = empty;
    full.left.counts = {2, 2, 4, 4, 4, 4, 18};
    full.right.counts = {1, 1, 1, 1, 1, 1, 1};
    const QSize size = SheetSize(Board().size(), empty, font);
    QCOMPARE(SheetSize(Board().size(), full, font), size);
    QCOMPARE(ComposeSheet(Board(), full, font)->image.size(), size);
    QCOMPARE(ComposeSheet(Board(), empty, font)->image.size(), size);
    QCOMPARE(SheetBoardOrigin(Board().size(), full, font), SheetBoardOrigin(Board().size(), empty, font));
}

void TestSheet::missingGlyphFromFallback()
{
    // 髙 is outside JIS X 0208, which the 8-pixel font keeps to.
    const QChar missing(0x9AD9);
    const QFont font = Font();
    QFont alone(font);
    alone.setFamilies({font.families().front()});
    alone.setStyleStrategy(QFont::StyleStrategy(alone.styleStrategy() | QFont::NoFontMerging));
    // The bundled font keeps to JIS X 0208; were it to have 髙 this test
    // would show nothing, so that is a failure, not a reason to pass.
    QVERIFY2(!QRawFont::fromFont(alone).supportsCharacter(missing), "the sheet's own font has 髙");
    QVERIFY(font.families().size() > 1);
    const QImage box = Glyphs(missing, alone);
    const QImage drawn = Glyphs(missing, font);
    QVERIFY(!drawn.isNull());
    QVERIFY(drawn != box);
    // The sheet draws it as its font does.
    SheetContent content;
    content.title = "髙";
    QCOMPARE(FindAll(ComposeSheet(Board(), content, font)->image, drawn).size(), 1);
}

void TestSheet::kanjiCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one is not written") << 1 << "";
    QTest::newRow("none") << 0 << "";
    QTest::newRow("two") << 2 << "二";
    QTest::newRow("nine") << 9 << "九";
    QTest::newRow("ten") << 10 << "十";
    QTest::newRow("eleven") << 11 << "十一";
    QTest::newRow("eighteen, all the pawns") << 18 << "十八";
    QTest::newRow("twenty") << 20 << "二十";
    QTest::newRow("ninety-nine, the most a reader takes") << 99 << "九十九";
}

void TestSheet::kanjiCount()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(KanjiCount(count)), text);
}

QTEST_MAIN(TestSheet)
#include "test_sheet.moc"
