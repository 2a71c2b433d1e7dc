// Zelvanto — the diagram as shogi books print it.
#include "diagram/BookDiagram.h"

#include "diagram/SixteenGreys.h"
#include "diagram/VerticalText.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace zelvanto {

namespace {

// The parts of the width, in cells: the margins, a hand's column and its
// gap to the board, the rank numbers' column. The file numbers' row is
// numberRow cells high. A cell is kCellRatio times as tall as wide, as a
// real board's squares are.
constexpr qreal kMargin = 0.3;
constexpr qreal kHandColumn = 0.72;
constexpr qreal kHandGap = 0.22;
constexpr qreal kRankColumn = 0.55;
constexpr qreal kNumberRow = 0.55;
constexpr qreal kCellRatio = 1.09;
// Text sizes, in cells.
constexpr qreal kPieceSize = 0.8;
constexpr qreal kNumberSize = 0.38;
constexpr qreal kTextSize = 0.5;
// A line of text (title, caption, a name above or below) takes this many
// times its size.
constexpr qreal kLineSpacing = 1.5;

const QColor kInk(Qt::black);
const QColor kGround(Qt::white);

int Round(qreal v) { return static_cast<int>(std::lround(v)); }

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A glyph's outline, drawn with its pen at (0, 0) on the baseline, and the
// pen's advance.
struct Glyph {
    QPainterPath path;
    qreal advance = 0;
    QFont sized; // the font at the glyph's size
    QString key; // names the glyph among all others
};

// A glyph's ink drawn once on a picture of its own, and where that
// picture's top-left stands from the whole pixel the glyph's pen is on.
struct GlyphInk {
    QImage ink;
    QPoint offset;
};

// Outlines are made by the platform's font engine, which is not known to be
// safe from several threads at once, so they are made one at a time, and
// kept: a run draws the same few dozen glyphs over and over.
class GlyphCache {
public:
    Glyph get(const QFont& font, int pixelSize, const QString& text)
    {
        const std::lock_guard lock(m_mutex);
        QString key = font.family();
        key += QChar(0) + font.styleName() + QChar(0) + QString::number(pixelSize) + QChar(0) + text;
        const auto found = m_glyphs.find(key);
        if (found != m_glyphs.end())
            return found->second;
        // Names can be any text: the cache is bounded, not a leak.
        if (m_glyphs.size() > 20000)
            m_glyphs.clear();
        QFont sized = font;
        sized.setPixelSize(std::max(1, pixelSize));
        Glyph glyph;
        glyph.path.addText(0, 0, sized, text);
        glyph.advance = QFontMetricsF(sized).horizontalAdvance(text);
        glyph.sized = sized;
        glyph.key = key;
        return m_glyphs.emplace(std::move(key), glyph).first->second;
    }

    // The glyph's ink as shape (a turn or a mirror, with the pen's place
    // within its pixel in 64ths) draws it, filled once and kept: a
    // diagram copies the same few dozen pictures where it would otherwise
    // fill as many outlines, and equal pieces come out equal to the pixel,
    // which the PNG's deflate finds as repeats.
    GlyphInk ink(const Glyph& glyph, const QTransform& shape)
    {
        QString key = glyph.key;
        for (const qreal v : {shape.m11(), shape.m12(), shape.m21(), shape.m22(), shape.dx() * 64, shape.dy() * 64})
            key += QChar(0) + QString::number(Round(v));
        const std::lock_guard lock(m_mutex);
        const auto found = m_inks.find(key);
        if (found != m_inks.end())
            return found->second;
        const QPainterPath mapped = shape.map(glyph.path);
        const QRectF box = mapped.boundingRect();
        GlyphInk made;
        made.offset = QPoint(static_cast<int>(std::floor(box.left())) - 1, static_cast<int>(std::floor(box.top())) - 1);
        const QSize size(static_cast<int>(std::ceil(box.right())) - made.offset.x() + 1,
                         static_cast<int>(std::ceil(box.bottom())) - made.offset.y() + 1);
        made.ink = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (made.ink.isNull())
            return made;
        made.ink.fill(Qt::transparent);
        QPainter painter(&made.ink);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(-made.offset);
        painter.fillPath(mapped, kInk);
        painter.end();
        // Names can be any text, and a glyph of an 8192-pixel diagram takes
        // megabytes: the pictures kept are bounded by their bytes.
        const qsizetype bytes = made.ink.sizeInBytes();
        if (m_inkBytes + bytes > kInkBudget) {
            m_inks.clear();
            m_inkBytes = 0;
        }
        m_inkBytes += bytes;
        return m_inks.emplace(std::move(key), made).first->second;
    }

    // The ascent and descent of the font at pixelSize, as a share of the
    // em square a character takes when set top-down.
    std::pair<qreal, qreal> verticalMetrics(const QFont& font, int pixelSize)
    {
        const std::lock_guard lock(m_mutex);
        QFont sized = font;
        sized.setPixelSize(std::max(1, pixelSize));
        const QFontMetricsF fm(sized);
        const qreal total = fm.ascent() + fm.descent();
        if (!(total > 0))
            return {pixelSize * 0.88, pixelSize * 0.12};
        return {pixelSize * fm.ascent() / total, pixelSize * fm.descent() / total};
    }

private:
    static constexpr qsizetype kInkBudget = 32 * 1024 * 1024;
    std::mutex m_mutex;
    std::unordered_map<QString, Glyph> m_glyphs;
    std::unordered_map<QString, GlyphInk> m_inks;
    qsizetype m_inkBytes = 0;
};

GlyphCache& Glyphs()
{
    static GlyphCache cache;
    return cache;
}

// The characters of a text as drawn one after another: each code point
// with the marks that combine with it.
std::vector<QString> Characters(const QString& text)
{
    std::vector<QString> characters;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        while (i + length < text.size() && text.at(i + length).isMark())
            ++length;
        characters.push_back(text.mid(i, length));
        i += length;
    }
    return characters;
}

// How glyphs reach the device. An SVG gets their outlines, so that it
// looks the same where the font is missing. A PDF gets text in the font,
// which it embeds once, each glyph's outline a single time however often
// it is drawn: filled outlines made every page several times the bytes
// for its compressor to work through. A picture gets copies of each
// glyph's ink (GlyphCache::ink).
enum class Ink { Outline, Text, Picture };

// What every part of the drawing draws with.
struct Pen {
    QPainter& painter;
    const QFont& font;
    Ink ink;
};

// Whether a transform only turns by quarters or mirrors, and moves: a
// glyph's ink drawn once fits every place it is drawn at that way.
bool Orthogonal(const QTransform& t)
{
    const auto unit = [](qreal v) { return v == 0 || v == 1 || v == -1; };
    return t.type() <= QTransform::TxRotate && unit(t.m11()) && unit(t.m12()) && unit(t.m21()) && unit(t.m22());
}

// Draws a glyph whose pen place maps to the painter's coordinates.
void FillGlyph(Pen& pen, const Glyph& glyph, const QString& text, const QTransform& place)
{
    if (glyph.path.isEmpty())
        return;
    QPainter& painter = pen.painter;
    if (pen.ink == Ink::Text) {
        painter.save();
        painter.setTransform(place, true);
        painter.setFont(glyph.sized);
        painter.setPen(kInk);
        painter.drawText(QPointF(0, 0), text);
        painter.restore();
        return;
    }
    const QTransform device = place * painter.worldTransform();
    if (pen.ink == Ink::Picture && Orthogonal(device)) {
        // The pen's whole pixel, and its place within it to a 64th, finer than any edge shows.
        const qreal x = std::round(device.dx() * 64) / 64;
        const qreal y = std::round(device.dy() * 64) / 64;
        const QPoint whole(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
        const QTransform shape(device.m11(), device.m12(), device.m21(), device.m22(), x - whole.x(), y - whole.y());
        const GlyphInk ink = Glyphs().ink(glyph, shape);
        if (!ink.ink.isNull()) {
            painter.save();
            painter.resetTransform();
            painter.drawImage(whole + ink.offset, ink.ink);
            painter.restore();
            return;
        }
    }
    painter.fillPath(place.map(glyph.path), kInk);
}

// Fills a glyph's ink centred on centre, turned round when turned.
void DrawCentredGlyph(Pen& pen, int size, const QString& text, QPointF centre, bool turned)
{
    const Glyph glyph = Glyphs().get(pen.font, size, text);
    if (glyph.path.isEmpty())
        return;
    const QPointF ink = glyph.path.boundingRect().center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    if (turned)
        transform.rotate(180);
    transform.translate(-ink.x(), -ink.y());
    FillGlyph(pen, glyph, text, transform);
}

// The width of a line of text set across, at size.
qreal LineWidth(const QFont& font, int size, const QString& text)
{
    qreal width = 0;
    for (const QString& c : Characters(text))
        width += Glyphs().get(font, size, c).advance;
    return width;
}

// Sets text across from x on the baseline y; returns where the pen ends.
qreal DrawLine(Pen& pen, int size, const QString& text, qreal x, qreal y)
{
    for (const QString& c : Characters(text)) {
        const Glyph glyph = Glyphs().get(pen.font, size, c);
        FillGlyph(pen, glyph, c, QTransform::fromTranslate(x, y));
        x += glyph.advance;
    }
    return x;
}

// The length of a text set top-down at size: an em for each upright
// character, its width for each run laid on its side.
qreal ColumnLength(const QFont& font, int size, const std::string& text)
{
    qreal length = 0;
    for (const ColumnPiece& piece : ColumnPieces(text))
        length += piece.turned ? LineWidth(font, size, piece.text) : size;
    return length;
}

// Sets text top-down from y, centred on the column's centre line.
void DrawColumn(Pen& pen, int size, const std::string& text, qreal centre, qreal y)
{
    const auto [ascent, descent] = Glyphs().verticalMetrics(pen.font, size);
    for (const ColumnPiece& piece : ColumnPieces(text)) {
        if (piece.turned) {
            // Turned a quarter clockwise, its ascent to the right: the
            // baseline runs down the column, the ink about its centre.
            const qreal width = LineWidth(pen.font, size, piece.text);
            pen.painter.save();
            pen.painter.translate(centre - (ascent - descent) / 2, y);
            pen.painter.rotate(90);
            DrawLine(pen, size, piece.text, 0, 0);
            pen.painter.restore();
            y += width;
            continue;
        }
        for (const QString& c : Characters(piece.text)) {
            const Glyph glyph = Glyphs().get(pen.font, size, c);
            FillGlyph(pen, glyph, c, QTransform::fromTranslate(centre - glyph.advance / 2, y + ascent));
        }
        y += size;
    }
}

// The size a side's line is written at to fit its column: the layout's,
// or smaller when the line is longer than the column.
int FittedSize(const QFont& font, int size, const BookLine& line, int height)
{
    const std::string text = line.mark + line.text;
    for (int s = size; s > 1; --s)
        if (ColumnLength(font, s, text) <= height)
            return s;
    return 1;
}

// The shaded box behind a side's mark when it is that side's move.
void ShadeMark(QPainter& painter, QRectF box, const BookContent& content)
{
    painter.fillRect(box, QColor::fromRgba(content.shade));
}

void DrawHandColumn(Pen& pen, const BookLayout& layout, const BookContent& content, const BookLine& line,
                    const QRect& column)
{
    if (!line.shown || column.isEmpty())
        return;
    const int size = FittedSize(pen.font, layout.textSize, line, column.height());
    const qreal centre = column.left() + column.width() / 2.0;
    if (line.toMove)
        ShadeMark(pen.painter, QRectF(centre - size * 0.6, column.top() - size * 0.1, size * 1.2, size * 1.2), content);
    DrawColumn(pen, size, line.mark + line.text, centre, column.top());
}

void DrawAcross(Pen& pen, const BookLayout& layout, const BookContent& content, const BookLine& line, int top)
{
    if (!line.shown || top < 0)
        return;
    const int size = layout.textSize;
    const QString mark = Text(line.mark);
    const QString text = Text(line.text);
    const qreal markWidth = LineWidth(pen.font, size, mark);
    const qreal width = markWidth + LineWidth(pen.font, size, text);
    qreal x = std::max<qreal>(0, (layout.size.width() - width) / 2);
    const qreal lineTop = top + (size * kLineSpacing - size) / 2;
    const auto [ascent, descent] = Glyphs().verticalMetrics(pen.font, size);
    if (line.toMove)
        ShadeMark(pen.painter, QRectF(x - size * 0.1, lineTop - size * 0.1, markWidth + size * 0.2, size * 1.2),
                  content);
    x = DrawLine(pen, size, mark, x, lineTop + ascent);
    DrawLine(pen, size, text, x, lineTop + ascent);
}

void DrawCentredLine(Pen& pen, const BookLayout& layout, const std::string& text, int top)
{
    if (text.empty() || top < 0)
        return;
    const int size = layout.textSize;
    const QString t = Text(text);
    const qreal x = std::max<qreal>(0, (layout.size.width() - LineWidth(pen.font, size, t)) / 2);
    const auto [ascent, descent] = Glyphs().verticalMetrics(pen.font, size);
    DrawLine(pen, size, t, x, top + (size * kLineSpacing - size) / 2 + ascent);
}

const char* const kFileDigits[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
const char* const kRankKanji[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};

} // namespace

QRect BookLayout::cell(int column, int row) const
{
    return QRect(board.x() + column * cellWidth + line, board.y() + row * cellHeight + line, cellWidth - line,
                 cellHeight - line);
}

QRect BookLayout::outer() const
{
    const int left = board.x() + line - frame;
    const int top = board.y() + line - frame;
    return QRect(left, top, 9 * cellWidth + 2 * frame - line, 9 * cellHeight + 2 * frame - line);
}

BookLayout LayOutBook(const BookContent& content, int width)
{
    BookLayout layout;
    width = std::clamp(width, kMinBookWidth, kMaxBookWidth);
    const bool hands = content.roomForHands;
    // The width in cells: the board's nine, the rank numbers, and either
    // both hands or, for a board centred on its own, the rank numbers'
    // room on the left too.
    const qreal cells = 9 + 2 * kMargin + kRankColumn + (hands ? 2 * (kHandColumn + kHandGap) : kRankColumn);
    const qreal estimate = width / cells;
    layout.line = std::max(1, Round(estimate / 56));
    layout.frame = std::max(layout.line + 1, Round(estimate / 18));
    // An even width puts every square's piece on the same pixel of a
    // packed byte (a PNG holds two pixels a byte), so that equal pieces
    // are equal bytes: deflate then finds them as repeats, and the file
    // is a tenth smaller for a fifth less work.
    const int c = std::max(4, static_cast<int>((width - 2 * layout.frame + layout.line) / cells) / 2 * 2);
    layout.cellWidth = c;
    layout.cellHeight = std::max(4, Round(c * kCellRatio));
    layout.starRadius = std::max<qreal>(layout.line * 1.5 + 0.5, c / 15.0);
    layout.pieceSize = std::max(1, Round(c * kPieceSize));
    layout.numberSize = std::max(1, Round(c * kNumberSize));
    layout.textSize = std::max(1, Round(c * kTextSize));

    const int boardWidth = 9 * c + 2 * layout.frame - layout.line;
    const int boardHeight = 9 * layout.cellHeight + 2 * layout.frame - layout.line;
    const int handColumn = Round(c * kHandColumn);
    const int handGap = Round(c * kHandGap);
    const int rankColumn = Round(c * kRankColumn);
    const int used = boardWidth + rankColumn + (hands ? 2 * (handColumn + handGap) : rankColumn);
    int x = std::max(0, (width - used) / 2);
    if (hands) {
        layout.leftColumn = QRect(x, 0, handColumn, 0);
        x += handColumn + handGap;
    } else {
        x += rankColumn;
    }
    const int frameLeft = x;
    x += boardWidth + rankColumn;
    if (hands)
        layout.rightColumn = QRect(x + handGap, 0, handColumn, 0);

    const int lineHeight = Round(layout.textSize * kLineSpacing);
    int y = Round(c * kMargin);
    if (!content.title.empty()) {
        layout.titleTop = y;
        y += lineHeight;
    }
    if (content.roomForAbove) {
        layout.aboveTop = y;
        y += lineHeight;
    }
    y += Round(c * kNumberRow);
    const int frameTop = y;
    y += boardHeight;
    if (content.roomForBelow) {
        layout.belowTop = y + Round(c * 0.15);
        y = layout.belowTop + lineHeight;
    }
    if (content.roomForCaption) {
        layout.captionTop = y + Round(c * 0.15);
        y = layout.captionTop + lineHeight;
    }
    y += Round(c * kMargin);
    // A PDF page is whole points, three for every four pixels: a height of
    // whole points keeps the page exactly the picture's size.
    y = (y + 3) / 4 * 4;

    layout.board = QPoint(frameLeft + layout.frame - layout.line, frameTop + layout.frame - layout.line);
    for (QRect* column : {&layout.leftColumn, &layout.rightColumn})
        if (column->width() > 0)
            *column = QRect(column->x(), frameTop, column->width(), boardHeight);
    layout.size = QSize(width, y);
    return layout;
}

namespace {

// Paints the diagram onto painter, whose device is layout.size pixels.
void PaintBook(QPainter& painter, const BookLayout& layout, const BookContent& content, const QFont& font, Ink ink)
{
    Pen pen{painter, font, ink};
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(QPoint(0, 0), layout.size), kGround);

    for (const Cell cell : content.shaded)
        if (cell.column >= 0 && cell.column < kBoardSize && cell.row >= 0 && cell.row < kBoardSize)
            painter.fillRect(layout.cell(cell.column, cell.row), QColor::fromRgba(content.shade));

    // The grid on whole pixels, so that it stays sharp at every size, and
    // the frame round it.
    const int c = layout.cellWidth;
    const int h = layout.cellHeight;
    const QPoint b = layout.board;
    for (int i = 1; i < kBoardSize; ++i) {
        painter.fillRect(QRect(b.x() + i * c, b.y(), layout.line, 9 * h + layout.line), kInk);
        painter.fillRect(QRect(b.x(), b.y() + i * h, 9 * c + layout.line, layout.line), kInk);
    }
    const QRect outer = layout.outer();
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), layout.frame), kInk);
    painter.fillRect(QRect(outer.left(), outer.bottom() + 1 - layout.frame, outer.width(), layout.frame), kInk);
    painter.fillRect(QRect(outer.left(), outer.top(), layout.frame, outer.height()), kInk);
    painter.fillRect(QRect(outer.right() + 1 - layout.frame, outer.top(), layout.frame, outer.height()), kInk);
    painter.setBrush(kInk);
    for (const int i : {3, 6})
        for (const int j : {3, 6})
            painter.drawEllipse(QPointF(b.x() + i * c + layout.line / 2.0, b.y() + j * h + layout.line / 2.0),
                                layout.starRadius, layout.starRadius);
    painter.setBrush(Qt::NoBrush);

    // File numbers above, rank numbers at the right; as 後手 reads them
    // when the board is turned round.
    const qreal numbersMiddle = outer.top() - c * kNumberRow / 2;
    const qreal ranksCentre = outer.right() + 1 + c * kRankColumn / 2;
    for (int i = 0; i < kBoardSize; ++i) {
        const QRect cell = layout.cell(i, i);
        const int file = content.flipped ? i + 1 : kBoardSize - i;
        const int rank = content.flipped ? kBoardSize - i : i + 1;
        DrawCentredGlyph(pen, layout.numberSize, QString::fromUtf8(kFileDigits[file - 1]),
                         QPointF(cell.left() + cell.width() / 2.0, numbersMiddle), false);
        DrawCentredGlyph(pen, layout.numberSize, QString::fromUtf8(kRankKanji[rank - 1]),
                         QPointF(ranksCentre, cell.top() + cell.height() / 2.0), false);
    }

    for (int n = 0; n < kCellCount; ++n) {
        const BookSquare& square = content.squares[static_cast<std::size_t>(n)];
        if (square.glyph.empty())
            continue;
        const QRect cell = layout.cell(n % kBoardSize, n / kBoardSize);
        DrawCentredGlyph(pen, layout.pieceSize, Text(square.glyph),
                         QPointF(cell.left() + cell.width() / 2.0, cell.top() + cell.height() / 2.0), square.turned);
    }

    DrawHandColumn(pen, layout, content, content.left, layout.leftColumn);
    DrawHandColumn(pen, layout, content, content.right, layout.rightColumn);
    DrawAcross(pen, layout, content, content.above, layout.aboveTop);
    DrawAcross(pen, layout, content, content.below, layout.belowTop);
    DrawCentredLine(pen, layout, content.title, layout.titleTop);
    DrawCentredLine(pen, layout, content.caption, layout.captionTop);
}

// A drawing in black on white with the quiet grey shade holds nothing but
// greys. Sixteen of them, evenly spaced, keep every edge as smooth to the
// eye, at 100 % and enlarged, while the PNG encoder can then write four bits
// a pixel: the file is about a third smaller and compresses in half the
// time. They are kept a byte a pixel, which the encoder takes as they are.
// A colour the user chose is drawn as given.
QImage ToSixteenGreys(const QImage& image)
{
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    std::array<uint8_t, 256> nearest{};
    for (int v = 0; v < 256; ++v)
        nearest[static_cast<size_t>(v)] = NearestOfSixteenGreys(v);
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = grey.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = nearest[static_cast<size_t>(qBlue(in[x]))];
    }
    return grey;
}

} // namespace

Expected<QImage> DrawBookImage(const BookLayout& layout, const BookContent& content, const QFont& font)
{
    QImage image(layout.size, QImage::Format_RGB32);
    if (image.isNull())
        return Result::SystemError(ENOMEM);
    QPainter painter(&image);
    PaintBook(painter, layout, content, font, Ink::Picture);
    painter.end();
    if (content.shade != kBookShade)
        return image;
    QImage grey = ToSixteenGreys(image);
    if (grey.isNull())
        return Result::SystemError(ENOMEM);
    return grey;
}

Expected<std::string> BookSvg(const BookLayout& layout, const BookContent& content, const QFont& font)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(layout.size);
    svg.setViewBox(QRect(QPoint(0, 0), layout.size));
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("Shogi diagram"));
    svg.setDescription(QString());
    QPainter painter;
    if (!painter.begin(&svg))
        return Result::SystemError(ENOMEM);
    PaintBook(painter, layout, content, font, Ink::Outline);
    painter.end();
    // The generator gives the size in millimetres, which a viewer turns back
    // into pixels with rounding of its own: the size is the drawing's
    // pixels, as its viewBox is.
    QByteArray bytes = buffer.data();
    const QByteArray head = "<svg width=\"";
    const qsizetype at = bytes.indexOf(head);
    const qsizetype viewBox = bytes.indexOf("viewBox=", at);
    if (at >= 0 && viewBox > at) {
        const QByteArray size = QStringLiteral("<svg width=\"%1\" height=\"%2\"\n ")
                                    .arg(layout.size.width())
                                    .arg(layout.size.height())
                                    .toLatin1();
        bytes.replace(at, viewBox - at, size);
    }
    return bytes.toStdString();
}

namespace {

// Qt writes the moment of writing as the PDF's creation date, so that two
// runs never give the same bytes. The entry is rewritten in place, to the
// same length, so that the file's table of offsets still holds: dated
// sourceDate when there is one, else blanked out, which a PDF reads as
// spaces between the entries of its dictionary.
void FixCreationDate(QByteArray& pdf, std::optional<std::int64_t> sourceDate)
{
    const QByteArray key = "/CreationDate (";
    const qsizetype at = pdf.indexOf(key);
    if (at < 0)
        return;
    const qsizetype end = pdf.indexOf(')', at + key.size());
    if (end < 0)
        return;
    const qsizetype length = end + 1 - at;
    QByteArray entry(length, ' ');
    if (sourceDate) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(*sourceDate, QTimeZone::utc());
        const QByteArray dated = key + "D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
        if (dated.size() <= length)
            entry.replace(0, dated.size(), dated);
    }
    pdf.replace(at, length, entry);
}

} // namespace

Expected<std::string> BookPdf(const BookLayout& layout, const BookContent& content, const QFont& font,
                              std::optional<std::int64_t> sourceDate)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // 96 pixels an inch is 72 points for every 96 pixels.
        const QSizeF points(layout.size.width() * 72.0 / 96.0, layout.size.height() * 72.0 / 96.0);
        pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("Zelvanto"));
        pdf.setTitle(QStringLiteral("Shogi diagram"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return Result::SystemError(ENOMEM);
        PaintBook(painter, layout, content, font, Ink::Text);
        painter.end();
    }
    QByteArray bytes = buffer.data();
    FixCreationDate(bytes, sourceDate);
    return bytes.toStdString();
}

} // namespace zelvanto
