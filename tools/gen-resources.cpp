// Draws the bundled default set: board.png, the 29 square pictures in image/
// and the application icons in icons/.
//
//   QT_QPA_PLATFORM=offscreen gen-resources OUTDIR
//
// The output is committed under res/; this program only exists so that the
// pictures can be reproduced and changed. It needs the fonts of the Debian
// packages fonts-misaki and fonts-ipafont-gothic at their installed paths.
//
// Geometry the diagram composition relies on: each square's 12 x 12 picture
// is copied onto board.png with its top-left corner at (2 + 12*col,
// 10 + 12*row), replacing the pixels underneath. A tile therefore has to carry
// its own grid lines (top row and left column); board.png supplies the
// closing line on the right (x = 110) and at the bottom (y = 118).

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QTransform>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSquare = 12; // tile size, grid line included
constexpr int kOriginX = 2; // top-left of the square area on the board
constexpr int kOriginY = 10;
constexpr int kBoardW = 122;
constexpr int kBoardH = 120;

const QColor kWood(0xF3, 0xDC, 0xA8); // whole board background, squares included
const QColor kLine(0x2A, 0x1C, 0x0C); // grid lines and frame
const QColor kInk(0x00, 0x00, 0x00); // piece glyphs and labels

const char* const kMisakiPath = "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf";
const char* const kGothicPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// 96 dpi, set explicitly: otherwise the pHYs chunk follows the platform's
// idea of the screen resolution and the files would differ between machines.
constexpr int kDotsPerMeter = 3780;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "gen-resources: %s\n", qPrintable(what));
    std::exit(1);
}

QImage newImage(int w, int h, QImage::Format format, const QColor& fill)
{
    QImage img(w, h, format);
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    img.fill(fill);
    return img;
}

void save(const QImage& img, const QString& path)
{
    if (!img.save(path, "PNG"))
        fail(QStringLiteral("cannot write %1").arg(path));
}

QString loadFamily(const char* path)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
    if (id < 0)
        fail(QStringLiteral("cannot load font %1").arg(QString::fromUtf8(path)));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        fail(QStringLiteral("no family in %1").arg(QString::fromUtf8(path)));
    return families.first();
}

// A glyph of the 8-pixel font as a black-on-white mask, trimmed to its ink.
// The font is drawn at its design size with antialiasing off; any pixel that
// comes out neither black nor white means the rasteriser blurred it, and the
// run stops rather than commit fuzzy pictures.
class PixelFont {
public:
    explicit PixelFont(const QString& family)
        : font_(family)
    {
        font_.setPixelSize(8);
        // No merging: a character missing from the font must not silently
        // come from some other installed font at another size.
        font_.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
        font_.setHintingPreference(QFont::PreferNoHinting);
    }

    QImage glyph(QChar ch) const
    {
        const QFontMetrics fm(font_);
        if (!fm.inFont(ch))
            fail(QStringLiteral("glyph %1 missing from the pixel font").arg(ch));

        QImage scratch = newImage(24, 24, QImage::Format_RGB32, Qt::white);
        {
            QPainter p(&scratch);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(font_);
            p.setPen(Qt::black);
            p.drawText(QPoint(8, 8 + fm.ascent()), QString(ch));
        }

        QRect ink;
        for (int y = 0; y < scratch.height(); ++y) {
            for (int x = 0; x < scratch.width(); ++x) {
                const QRgb px = scratch.pixel(x, y) & 0xFFFFFF;
                if (px == 0x000000)
                    ink |= QRect(x, y, 1, 1);
                else if (px != 0xFFFFFF)
                    fail(QStringLiteral("glyph %1 is not pixel-exact (grey at %2,%3)").arg(ch).arg(x).arg(y));
            }
        }
        if (ink.isEmpty())
            fail(QStringLiteral("glyph %1 drew nothing").arg(ch));
        return scratch.copy(ink);
    }

private:
    QFont font_;
};

// Copies the black pixels of a trimmed glyph mask onto img in the given colour.
void stamp(QImage& img, const QImage& mask, int left, int top, const QColor& colour)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if ((mask.pixel(x, y) & 0xFFFFFF) == 0)
                img.setPixelColor(left + x, top + y, colour);
}

// Places a glyph centred in the w x h box whose top-left is (x0, y0). An odd
// leftover pixel goes to the right/bottom.
void stampCentred(QImage& img, const QImage& mask, int x0, int y0, int w, int h, const QColor& colour)
{
    stamp(img, mask, x0 + (w - mask.width()) / 2, y0 + (h - mask.height()) / 2, colour);
}

QImage emptySquare()
{
    QImage tile = newImage(kSquare, kSquare, QImage::Format_RGB32, kWood);
    for (int i = 0; i < kSquare; ++i) {
        tile.setPixelColor(i, 0, kLine);
        tile.setPixelColor(0, i, kLine);
    }
    return tile;
}

// First-side piece: the glyph centred in the 11 x 11 interior right of and
// below the tile's grid lines.
QImage pieceTile(const QImage& mask)
{
    QImage tile = emptySquare();
    stampCentred(tile, mask, 1, 1, kSquare - 1, kSquare - 1, kInk);
    return tile;
}

// Second-side piece: the first side's interior turned 180 degrees, leaving the
// grid lines where the board expects them.
QImage turnedTile(const QImage& firstSide)
{
    QImage tile = emptySquare();
    const int n = kSquare - 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            tile.setPixel(1 + x, 1 + y, firstSide.pixel(1 + (n - 1 - x), 1 + (n - 1 - y)));
    return tile;
}

QImage board(const PixelFont& font)
{
    QImage img = newImage(kBoardW, kBoardH, QImage::Format_RGB32, kWood);
    const int right = kOriginX + 9 * kSquare; // 110: closing vertical line
    const int bottom = kOriginY + 9 * kSquare; // 118: closing horizontal line

    // The squares themselves: the empty tile everywhere, so the board shows
    // the same grid whether or not pictures are copied over it.
    const QImage empty = emptySquare();
    {
        QPainter p(&img);
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col)
                p.drawImage(kOriginX + kSquare * col, kOriginY + kSquare * row, empty);
    }
    for (int y = kOriginY; y <= bottom; ++y)
        img.setPixelColor(right, y, kLine);
    for (int x = kOriginX; x <= right; ++x)
        img.setPixelColor(x, bottom, kLine);

    // A second line just outside the squares makes a 2-pixel outer frame.
    // It lies in the margins, so no tile ever covers it.
    for (int y = kOriginY - 1; y <= bottom + 1; ++y) {
        img.setPixelColor(kOriginX - 1, y, kLine);
        img.setPixelColor(right + 1, y, kLine);
    }
    for (int x = kOriginX - 1; x <= right + 1; ++x) {
        img.setPixelColor(x, kOriginY - 1, kLine);
        img.setPixelColor(x, bottom + 1, kLine);
    }

    // File numbers above the columns: the leftmost column is file 9.
    const QString files = QStringLiteral("９８７６５４３２１");
    for (int col = 0; col < 9; ++col)
        stampCentred(img, font.glyph(files[col]), kOriginX + kSquare * col + 1, 0, kSquare - 1, kOriginY - 1, kInk);

    // Rank kanji in the right margin, beside each row.
    const QString ranks = QStringLiteral("一二三四五六七八九");
    const int marginLeft = right + 2;
    for (int row = 0; row < 9; ++row)
        stampCentred(img, font.glyph(ranks[row]), marginLeft, kOriginY + kSquare * row + 1, kBoardW - marginLeft,
                     kSquare - 1, kInk);
    return img;
}

const QColor kPieceWood(0xE8, 0xC0, 0x78); // icon piece face

// Shogi-piece pentagon in a size x size box: point at the top, slanted
// shoulders, slightly wider at the base. inset is the stroke's half-width,
// which keeps the outline inside the box; the bottom edge sits so that the
// stroke covers whole pixel rows and stays sharp.
QPolygonF pentagon(qreal size, qreal inset)
{
    const qreal top = inset + size * 0.02;
    const qreal bottom = size - 1 - inset;
    const qreal baseL = inset + size * 0.06;
    const qreal baseR = size - baseL;
    const qreal shoulderL = inset + size * 0.16;
    const qreal shoulderR = size - shoulderL;
    const qreal shoulderY = size * 0.26;
    return QPolygonF({QPointF(size / 2, top), QPointF(shoulderR, shoulderY), QPointF(baseR, bottom),
                      QPointF(baseL, bottom), QPointF(shoulderL, shoulderY)});
}

QImage largeIcon(int size, const QString& gothicFamily)
{
    QImage img = newImage(size, size, QImage::Format_ARGB32, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const qreal penWidth = size >= 48 ? 3.0 : 2.0;
    QPen outline(kLine);
    outline.setWidthF(penWidth);
    outline.setJoinStyle(Qt::MiterJoin);
    p.setPen(outline);
    p.setBrush(kPieceWood);
    p.drawPolygon(pentagon(size, penWidth / 2));

    QFont f(gothicFamily);
    f.setPixelSize(qRound(size * 0.52));
    f.setBold(true); // the font has no bold face; the synthetic one reads better this small
    f.setStyleStrategy(QFont::NoFontMerging);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(0, size * 0.30, size, size * 0.62), Qt::AlignCenter, QStringLiteral("将"));
    return img;
}

// At 16 px an antialiased outline and glyph turn to mush, so this one is laid
// out pixel by pixel: a symmetric pentagon 13 pixels wide (odd, so the apex is
// a single pixel and the 7-pixel glyph sits exactly in the middle) holding the
// pixel font's own bitmap of the glyph. The sides stay straight below the
// shoulders; a one-pixel taper at this size reads as a notch.
QImage smallIcon(const PixelFont& pixelFont)
{
    constexpr int size = 16;
    constexpr int centre = 7;
    // Half-width of the piece on each row (-1: row not covered).
    constexpr int halfWidth[size] = {-1, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, -1};
    const auto inside = [&](int x, int y) {
        return y >= 0 && y < size && halfWidth[y] >= 0 && x >= centre - halfWidth[y] && x <= centre + halfWidth[y];
    };

    QImage img = newImage(size, size, QImage::Format_ARGB32, Qt::transparent);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y))
                continue;
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            img.setPixelColor(x, y, edge ? kLine : kPieceWood);
        }
    }
    const QImage glyph = pixelFont.glyph(QChar(0x5C06)); // 将
    stamp(img, glyph, centre - glyph.width() / 2, 6, kInk);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: QT_QPA_PLATFORM=offscreen %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("image")) || !out.mkpath(QStringLiteral("icons")))
        fail(QStringLiteral("cannot create folders in %1").arg(out.path()));

    const PixelFont misaki(loadFamily(kMisakiPath));
    const QString gothic = loadFamily(kGothicPath);

    save(board(misaki), out.filePath(QStringLiteral("board.png")));
    save(emptySquare(), out.filePath(QStringLiteral("image/空白.PNG")));

    // File name part and the glyph printed for it; promoted pieces print the
    // customary single-character form.
    struct Kind {
        const char* name;
        const char* glyph;
    };
    const Kind kinds[] = {
        {"歩", "歩"}, {"香", "香"}, {"桂", "桂"},   {"銀", "銀"},   {"金", "金"},   {"角", "角"}, {"飛", "飛"},
        {"玉", "玉"}, {"と", "と"}, {"成香", "杏"}, {"成桂", "圭"}, {"成銀", "全"}, {"馬", "馬"}, {"龍", "龍"},
    };
    for (const Kind& k : kinds) {
        const QImage first = pieceTile(misaki.glyph(QString::fromUtf8(k.glyph).at(0)));
        const QString name = QString::fromUtf8(k.name);
        save(first, out.filePath(QStringLiteral("image/▲%1.PNG").arg(name)));
        save(turnedTile(first), out.filePath(QStringLiteral("image/△%1.PNG").arg(name)));
    }

    save(smallIcon(misaki), out.filePath(QStringLiteral("icons/icon16.png")));
    for (int size : {32, 48})
        save(largeIcon(size, gothic), out.filePath(QStringLiteral("icons/icon%1.png").arg(size)));
    return 0;
}
