// Zelvanto — the diagram as shogi books print it: a white ground, a grid of
// fine lines in a heavy frame with four star points, the file and rank
// numbers, each piece one kanji (the far side's turned round), and the
// hands written as a line of text beside the board. It is drawn, not
// composed from pictures, so it has any size and the same drawing gives a
// PNG, an SVG or a PDF.
//
// What is drawn is given as text and flags alone (BookContent): which
// kanji stands on each cell, which cells are shaded, the hands' lines.
// Turning a position into that is the pipeline's business.
#pragma once

#include "base/BoardGeometry.h"
#include "base/DiagramSizes.h"
#include "base/Expected.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace zelvanto {

// A quiet grey laid over a highlighted square, and behind the mark of the
// side to move.
inline constexpr QRgb kBookShade = 0x38000000u;

// One cell of the board as drawn.
struct BookSquare {
    std::string glyph; // one character (歩, と, 玉, …); empty for an empty square
    bool turned = false; // drawn upside down: the side across the board
};

// A side's line of text: its mark (☗ or ☖) and what follows it, as
// "先手　持駒　飛角歩二". A shaded box stands behind the mark of the side
// to move.
struct BookLine {
    bool shown = false;
    std::string mark;
    std::string text;
    bool toMove = false;
};

struct BookContent {
    std::array<BookSquare, kCellCount> squares{}; // in cell order, as drawn
    std::vector<Cell> shaded; // highlighted cells, as drawn
    QRgb shade = kBookShade;
    bool flipped = false; // numbers as 後手 reads them: １ … ９ above, 九 … 一 down the side
    // The hands, written top-down beside the board: the side nearer the
    // viewer on the right, the other on the left.
    BookLine left;
    BookLine right;
    // Without hands, the players' lines above and below the board.
    BookLine above;
    BookLine below;
    std::string title;
    std::string caption;
    // Room kept as when these are drawn, whether or not they are, so that
    // every diagram of a run has one size.
    bool roomForHands = false;
    bool roomForCaption = false;
    bool roomForAbove = false;
    bool roomForBelow = false;
};

// Where everything stands, worked out from the width and what the content
// keeps room for. Lines lie on whole pixels: the grid line of column or
// row i starts at board + i·cell and is `line` pixels thick; the frame is
// `frame` pixels thick, outside the outer lines.
struct BookLayout {
    QSize size;
    QPoint board; // the top-left pixel of the first grid line
    int cellWidth = 0;
    int cellHeight = 0;
    int line = 1;
    int frame = 2;
    qreal starRadius = 1;
    int pieceSize = 0; // the kanji's em, in pixels
    int numberSize = 0; // file and rank numbers
    int textSize = 0; // title, caption, names, hands (before a hand shrinks)
    QRect leftColumn; // where 後手's hand line runs (flipped: 先手's)
    QRect rightColumn;
    int titleTop = -1;
    int aboveTop = -1;
    int belowTop = -1;
    int captionTop = -1;

    // A cell's inside, between its lines.
    QRect cell(int column, int row) const;
    // The whole board with its frame.
    QRect outer() const;
};

// A drawing ready to be made into any of its files.
struct BookDrawing {
    BookContent content;
    BookLayout layout;
    QFont font;
};

// The layout of a diagram width pixels wide (kMinBookWidth to
// kMaxBookWidth); its height follows.
BookLayout LayOutBook(const BookContent& content, int width);

// The three files one drawing makes.
enum class BookFile { Png, Svg, Pdf };

// The diagram as a picture (opaque, white ground), or ENOMEM: in the
// default shade, a grey byte a pixel in sixteen even greys; with a colour
// of the user's, 32 bits. Safe from any thread, as are the two below:
// glyphs are made one at a time and kept for the next diagram.
Expected<QImage> DrawBookImage(const BookLayout& layout, const BookContent& content, const QFont& font);

// The diagram as an SVG document, its text as outlines, or as a one-page
// PDF of its size at 96 pixels an inch, vector and without margins, its
// text as text in the font, embedded. The PDF's bytes depend on
// nothing but the drawing: its creation date is sourceDate (seconds since
// 1970, as SOURCE_DATE_EPOCH gives it), or none when there is none.
Expected<std::string> BookSvg(const BookLayout& layout, const BookContent& content, const QFont& font);
Expected<std::string> BookPdf(const BookLayout& layout, const BookContent& content, const QFont& font,
                              std::optional<std::int64_t> sourceDate);

} // namespace zelvanto
