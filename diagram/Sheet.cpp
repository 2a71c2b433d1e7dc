// Zelvanto — the diagram sheet.
#include "diagram/Sheet.h"

#include "base/KanjiNumerals.h"
#include "base/TextDecoding.h"
#include "diagram/SheetFont.h"
#include "diagram/SixteenGreys.h"
#include "diagram/VerticalText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>

namespace zelvanto {

namespace {

// Text is measured and drawn one sheet at a time: the font engines of the
// platform are not known to be safe from several threads at once (Qt tells
// only through its private headers), and a sheet's text is a few dozen
// glyphs, nothing worth running side by side.
std::mutex& TextMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The font a sheet is drawn with here: font when this thread's font engine
// measures it sanely, else the first fallback it does, and why font was
// not used. Fonts are resolved anew in each thread, and where two files
// give one family name the face one thread picks may not be another's, so
// what was checked when the font was loaded is checked again where it
// draws.
struct UsableFont {
    QFont font;
    Result fellBack;
};

UsableFont ChooseFont(const QFont& font)
{
    const int size = font.pixelSize() > 0 ? font.pixelSize() : kBundledFontSize;
    Result checked = CheckSheetFontMeasures(font, size);
    if (checked.ok())
        return {font, {}};
    for (const QFont& fallback : FallbackSheetFonts(size))
        if (CheckSheetFontMeasures(fallback, size).ok())
            return {fallback, checked};
    // Nothing measures sanely: the bounds the layout holds every measure to
    // still keep the board whole.
    return {font, checked};
}

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A font's measures, held within bounds whatever the font says: a damaged
// font may give a negative or enormous line or advance, and the sheet is
// laid out from these alone, so that text can never take the board's place.
struct Metrics {
    explicit Metrics(const QFont& font)
        : fm(font)
    {
    }
    QFontMetrics fm;
    static constexpr int kMaxLine = 1024; // far above any font size a set names
    int line() const { return std::clamp(fm.height(), 1, kMaxLine); }
    // Spaces that grow with the text: around everything drawn, between the
    // board and a hand and between lines, and between a picture in hand and
    // its count; 2, 2 and 1 pixels for the 8-pixel font of 12-pixel sets.
    int unit() const { return std::max(2, std::clamp(fm.height(), 1, kMaxLine) / 4); }
    int margin() const { return unit(); }
    int gap() const { return unit(); }
    int countGap() const { return std::max(1, unit() / 2); }
    int ascent() const { return std::clamp(fm.ascent(), 0, line()); }
    int width(const QString& text) const { return std::clamp(fm.horizontalAdvance(text), 0, kMaxSheetText); }
};

// Draws text at the top-left of its box: on its baseline there, as far
// below as the font's ascent is held to.
void DrawInBox(QPainter& painter, const Metrics& m, const QRect& box, const QString& text)
{
    painter.drawText(box.x(), box.y() + m.ascent(), text);
}

struct ColumnLayout {
    int width = 0;
    int height = 0;
};

const QString kNone = QStringLiteral("なし");

ColumnLayout MeasureColumn(const HandColumn& column, const Metrics& m)
{
    ColumnLayout layout;
    if (!column.shown)
        return layout;
    int countWidth = m.width(Text(KanjiCount(18)));
    for (const int count : column.counts)
        countWidth = std::max(countWidth, m.width(Text(KanjiCount(count))));
    layout.width = std::max(m.width(Text(column.mark)), m.width(kNone));
    layout.height = m.line();
    for (const ColumnPiece& piece : ColumnPieces(column.name)) {
        layout.width = std::max(layout.width, piece.turned ? m.line() : m.width(piece.text));
        layout.height += piece.turned ? m.width(piece.text) : m.line();
    }
    layout.height += m.gap();
    int rows = 0;
    for (const QImage& picture : column.pictures) {
        layout.width = std::max(layout.width, picture.width() + m.countGap() + countWidth);
        rows += std::max(picture.height(), m.line());
    }
    // なし stands in the column as its name does, one character a line.
    layout.height += std::max(rows, static_cast<int>(kNone.size()) * m.line());
    return layout;
}

// Every place on the sheet, worked out once for its size and its drawing.
struct Layout {
    QSize size;
    QPoint board;
    ColumnLayout left, right;
    int titleY = -1, aboveY = -1, belowY = -1, captionY = -1;
};

Layout MakeLayout(QSize board, const SheetContent& content, const Metrics& m)
{
    Layout layout;
    layout.left = MeasureColumn(content.left, m);
    layout.right = MeasureColumn(content.right, m);
    const int leftWidth = content.left.shown ? layout.left.width + m.gap() : 0;
    const int rightWidth = content.right.shown ? layout.right.width + m.gap() : 0;
    const int middleWidth = leftWidth + board.width() + rightWidth;
    int width = middleWidth;
    int captionWidth = m.width(Text(content.caption));
    for (const std::string& text : content.captionSizing)
        captionWidth = std::max(captionWidth, m.width(Text(text)));
    for (const int w :
         {m.width(Text(content.title)), m.width(Text(content.above)), m.width(Text(content.below)), captionWidth})
        width = std::max(width, w);

    int y = m.margin();
    const auto line = [&](const std::string& text, int& at) {
        if (text.empty())
            return;
        at = y;
        y += m.line() + m.gap();
    };
    line(content.title, layout.titleY);
    line(content.above, layout.aboveY);
    layout.board = QPoint(m.margin() + (width - middleWidth) / 2 + leftWidth, y);
    // The lines under the board follow it closely, beside the hands, when
    // they are no wider than the board; else they go below the hands too.
    const int columnsEnd = y + std::max(layout.left.height, layout.right.height) + m.gap();
    y += board.height() + m.gap();
    if (std::max(m.width(Text(content.below)), captionWidth) > board.width())
        y = std::max(y, columnsEnd);
    line(content.below, layout.belowY);
    const bool captioned = !content.caption.empty() || !content.captionSizing.empty();
    if (captioned) {
        layout.captionY = y;
        y += m.line() + m.gap();
    }
    layout.size = QSize(width + 2 * m.margin(), std::max(y, columnsEnd) - m.gap() + m.margin());
    return layout;
}

// Centred on centre where the sheet's width allows, else kept inside it.
void DrawCentred(QPainter& painter, const Metrics& m, const std::string& text, int centre, int y)
{
    const QString t = Text(text);
    const int width = m.width(t);
    const int right = painter.device()->width() - m.margin() - width;
    DrawInBox(painter, m, QRect(std::max(m.margin(), std::min(centre - width / 2, right)), y, width, m.line()), t);
}

// What a pass over the sheet draws: its texts, then the pictures copied
// over them.
enum class Pass { Texts, Pictures };

void DrawColumn(QPainter& painter, const Metrics& m, const HandColumn& column, const ColumnLayout& layout, int x, int y,
                Pass pass)
{
    const int centre = x + layout.width / 2;
    const bool texts = pass == Pass::Texts;
    if (texts)
        DrawCentred(painter, m, column.mark, centre, y);
    y += m.line();
    for (const ColumnPiece& piece : ColumnPieces(column.name)) {
        if (piece.turned) {
            // Turned a quarter clockwise about its top-left, its line's
            // ascent to the right of the column's centre line.
            const int length = m.width(piece.text);
            if (texts) {
                painter.save();
                painter.translate(centre + m.line() / 2, y);
                painter.rotate(90);
                DrawInBox(painter, m, QRect(0, 0, length, m.line()), piece.text);
                painter.restore();
            }
            y += length;
            continue;
        }
        if (texts)
            DrawInBox(painter, m, QRect(centre - m.width(piece.text) / 2, y, m.width(piece.text), m.line()),
                      piece.text);
        y += m.line();
    }
    y += m.gap();
    bool any = false;
    for (size_t i = 0; i < column.pictures.size() && i < column.counts.size(); ++i) {
        if (column.counts[i] <= 0)
            continue;
        any = true;
        const QImage& picture = column.pictures[i];
        const int height = std::max(picture.height(), m.line());
        // Pictures are copied as they are, alpha and all, as the board's
        // pieces are: what the set drew is what the hand shows.
        if (!texts) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(x, y, picture);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const QString count = Text(KanjiCount(column.counts[i]));
        if (texts && !count.isEmpty())
            DrawInBox(painter, m,
                      QRect(x + picture.width() + m.countGap(), y + (height - m.line()) / 2, m.width(count), m.line()),
                      count);
        y += height;
    }
    if (!any && texts)
        for (const QChar c : kNone) {
            DrawCentred(painter, m, QString(c).toStdString(), centre, y);
            y += m.line();
        }
}

// Antialiased text in black on white holds greys of every level. Brought
// to sixteen evenly spaced ones, its edges look as smooth, and a sheet of a
// set drawn in a few colours keeps to 256 of them, which the PNG encoder
// writes a byte a pixel rather than three. Only texts are on the sheet
// when this runs; the board's place, which the board will cover, is
// passed over.
void ToSixteenGreys(QImage& sheet, const QRect& board)
{
    static_assert(kSheetInk == 0xff000000 && kSheetBackground == 0xffffffff, "texts are greys");
    std::array<QRgb, 256> nearest{};
    for (int v = 0; v < 256; ++v) {
        const int grey = NearestOfSixteenGreys(v);
        nearest[static_cast<size_t>(v)] = qRgb(grey, grey, grey);
    }
    const int width = sheet.width();
    const int height = sheet.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        const auto bring = [&](int from, int to) {
            for (int x = std::max(from, 0); x < std::min(to, width); ++x)
                row[x] = nearest[static_cast<size_t>(qBlue(row[x]))];
        };
        if (y >= board.top() && y <= board.bottom()) {
            bring(0, board.left());
            bring(board.right() + 1, width);
        } else {
            bring(0, width);
        }
    }
}

} // namespace

bool SheetContent::any() const
{
    return left.shown || right.shown || !title.empty() || !above.empty() || !below.empty() || !caption.empty() ||
        !captionSizing.empty();
}

QSize SheetSize(QSize board, const SheetContent& content, const QFont& font)
{
    if (!content.any())
        return board;
    const std::lock_guard lock(TextMutex());
    return MakeLayout(board, content, Metrics(ChooseFont(font).font)).size;
}

QPoint SheetBoardOrigin(QSize board, const SheetContent& content, const QFont& font)
{
    if (!content.any())
        return {};
    const std::lock_guard lock(TextMutex());
    return MakeLayout(board, content, Metrics(ChooseFont(font).font)).board;
}

Expected<ComposedSheet> ComposeSheet(const QImage& board, const SheetContent& content, const QFont& font)
{
    if (!content.any())
        return ComposedSheet{board, {}};
    {
        const std::lock_guard lock(TextMutex());
        const UsableFont usable = ChooseFont(font);
        const Metrics m(usable.font);
        const Layout layout = MakeLayout(board.size(), content, m);
        QImage sheet(layout.size, board.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (sheet.isNull())
            return Result::SystemError(ENOMEM);
        sheet.fill(kSheetBackground);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setFont(usable.font);
        // No ink of any text reaches the board's place, whatever a font
        // draws beyond its measures.
        const QRect boardPlace(layout.board, board.size());
        painter.setClipRegion(QRegion(sheet.rect()).subtracted(boardPlace));
        painter.setPen(QColor::fromRgba(kSheetInk));
        const int centre = layout.board.x() + board.width() / 2;
        if (layout.titleY >= 0)
            DrawCentred(painter, m, content.title, layout.size.width() / 2, layout.titleY);
        if (layout.aboveY >= 0)
            DrawCentred(painter, m, content.above, centre, layout.aboveY);
        if (layout.belowY >= 0)
            DrawCentred(painter, m, content.below, centre, layout.belowY);
        if (layout.captionY >= 0)
            DrawCentred(painter, m, content.caption, centre, layout.captionY);
        const auto drawHands = [&](Pass pass) {
            if (content.left.shown)
                DrawColumn(painter, m, content.left, layout.left, layout.board.x() - m.gap() - layout.left.width,
                           layout.board.y(), pass);
            if (content.right.shown)
                DrawColumn(painter, m, content.right, layout.right, layout.board.x() + board.width() + m.gap(),
                           layout.board.y(), pass);
        };
        drawHands(Pass::Texts);
        if (!(usable.font.styleStrategy() & QFont::NoAntialias)) {
            // The painter lets go of the sheet while its pixels change; what
            // it draws next is only pictures, and then the board over its
            // place, so neither the font nor the clip is wanted again.
            painter.end();
            ToSixteenGreys(sheet, boardPlace);
            painter.begin(&sheet);
        }
        drawHands(Pass::Pictures);
        // The board last, copied as it is: its pixels are the diagram's.
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(layout.board, board);
        painter.end();
        return ComposedSheet{std::move(sheet), usable.fellBack};
    }
}

std::string CleanSheetText(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    while (!text.empty()) {
        const size_t length = Utf8CharLength(text);
        if (length == 0) { // not UTF-8: kept, one byte
            clean += text.front();
            text.remove_prefix(1);
            continue;
        }
        const std::string_view character = text.substr(0, length);
        text.remove_prefix(length);
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(character[i]); };
        const bool c0 = length == 1 && (byte(0) < 0x20 || byte(0) == 0x7F);
        const bool c1 = length == 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F;
        const bool separator = character == "\u2028" || character == "\u2029";
        if (!c0 && !c1 && !separator)
            clean += character;
    }
    return clean;
}

std::string KanjiCount(int count) { return count > 1 ? KanjiNumberText(count) : std::string(); }

} // namespace zelvanto
