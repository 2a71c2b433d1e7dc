// Zelvanto — a position's whole way to its diagram, in process: an input
// read once into a record or a layout, one position of it resolved into
// what the diagram shows, and that drawn into the finished picture.
//
//   ReadInput…  →  NotationInput  →  ResolvePosition  →  ResolvedPosition
//               →  DrawDiagram  →  Diagram (its picture)  →  EncodePng
//
// The renderer runs it for every position of a batch, and a window or a
// server makes exactly the renderer's diagrams by running it too. Each step
// that fails says in the Result's action() what it could not do, in the
// words a message leads with ("cannot read position", "cannot mark the
// last move"), and in its cause why.
#pragma once

#include "base/BoardGeometry.h"
#include "base/Expected.h"
#include "diagram/BookDiagram.h"
#include "diagram/Composer.h"
#include "pipeline/DiagramOptions.h"
#include "pipeline/DiagramSet.h"
#include "position/Notation.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvanto {

// The actions a failure of the pipeline names, so that a caller that
// treats one of them apart (a board that fails every position of a batch)
// can tell it.
inline constexpr const char* kCannotOpenBoard = "cannot open board picture";
inline constexpr const char* kCannotMakeDiagram = "cannot make diagram";
inline constexpr const char* kCannotUseGrid = "cannot use @grid";

// Reading an input, once, whatever asks for it. A failure's action is
// "cannot read position" for text that says no position, and "cannot read
// position file" for a file that cannot be had at all.
Expected<NotationInput> ReadInputBytes(std::string_view bytes, std::string_view name);
Expected<NotationInput> ReadInputFile(const std::string& path);
// An SFEN or USI text given inline: read as SFEN whatever it looks like.
Expected<NotationInput> ReadInputSfen(std::string_view text);

// Which position of an input is drawn.
struct PositionChoice {
    std::optional<std::size_t> move; // after this many moves; nothing: the last
    // A position with no move into it is drawn plain under lastMove rather
    // than refused: the first of a game paged through from its start.
    bool startOfPaging = false;
};

// One hand beside the board, as the sheet shows it.
struct HandShown {
    Side side = Side::First; // whose hand
    std::string mark; // ▲ or △
    std::string name; // the player's, written under the mark
    std::array<int, 7> counts{}; // held of each kind, 飛 角 金 銀 桂 香 歩
    // The picture of each kind, from the map, for the side whose pieces
    // the board shows that way (the other side's under flip).
    std::array<std::string, 7> pictures;
};

// What one position's diagram shows, resolved from the input and the
// options before anything is drawn.
struct ResolvedPosition {
    bool layout = false; // an 81-line layout: names only, no hands nor moves
    // Whether the input says whose move it is: a layout does not.
    bool sideKnown = false;
    // A handicap game: the book style calls the sides 下手 and 上手.
    bool handicap = false;
    // The position (empty for a layout) and the move that led to it, when
    // the input gives one.
    Position position;
    std::optional<Move> lastMove;
    // The 81 picture names in cell order, turned round under flip (none for
    // the book style, which draws the position itself: a layout's, read
    // through the map), and the cells to highlight, where they stand on the
    // board as drawn.
    std::vector<std::string> names;
    std::vector<Cell> highlighted;
    // The sheet's texts: a title, a name above or below the board where it
    // heads no hand, the caption, and the texts the caption line is sized
    // for so that every sheet of a record has one size.
    std::string title;
    std::string above;
    std::string below;
    std::string caption;
    std::vector<std::string> captionSizing;
    std::optional<HandShown> left;
    std::optional<HandShown> right;
};

// Resolves the chosen position of input: its names through the set's map
// (a layout's as they were read), turned round under flip, its highlights,
// and its sheet. Fails with the action and the cause a message gives: no
// such move, a map that is needed and cannot be read or lacks a picture, no
// last move to mark, a caption of moves for a layout. Any thread.
Expected<ResolvedPosition> ResolvePosition(const NotationInput& input, const PositionChoice& choice,
                                           const DiagramOptions& options, const DiagramSet& set);

// A picture of a hand that could not be drawn: whose hand, the name the map
// gives, and why (naming the file).
struct HandFailure {
    Side side = Side::First;
    std::string name;
    Result result;
};

// A finished diagram, and the piece pictures it had to leave out.
struct Diagram {
    QImage image;
    CellFailures missing; // on the board, each once, at its first square
    std::vector<HandFailure> missingInHands; // in the hands, each once a hand
    Result imageFolder; // the image folder could not be opened: no piece was drawn
    Result fontFellBack; // the sheet's font could not be drawn with here: a fallback was
    // The book style's drawing, from which its SVG or PDF is made; image
    // holds it as a picture when PNG is asked for.
    std::shared_ptr<const BookDrawing> drawing;
    // Where each square of the board stands in image, in drawn cell order
    // (CellNumber of the cell as drawn, not the position's square under
    // flip): for a window that lets a square be picked on it.
    std::vector<QRect> squares;
    // How many times each of image's pixels is repeated, across and down,
    // in the file (--scale): the encoder makes the enlargement, so that the
    // larger picture is never held.
    int enlargement = 1;
};

// Draws a resolved position: the board area composed from the set (with
// blending, the flipped board and highlights as asked), the sheet around
// it, and the enlargement it is to be written at. Fails for a board picture
// that cannot be read (action kCannotOpenBoard, naming its path), a hand
// picture, a mark picture, a diagram larger than 8192 × 8192 pixels once
// enlarged, and memory (kCannotMakeDiagram). Any thread; the set's font
// must have been readied (DiagramSet::readyText) when a sheet is asked for.
Expected<Diagram> DrawDiagram(const ResolvedPosition& position, const DiagramOptions& options, DiagramSet& set);

// What the book style draws for a resolved position: each square's kanji,
// turned for the side across the board, the shaded squares, and each side's
// line, "☗先手　持駒　飛角歩二", with the name in place of 先手 or 後手 when
// one is known and 下手 and 上手 in a handicap game.
BookContent BookContentOf(const ResolvedPosition& position, const DiagramOptions& options);

// The diagram's file in format: PNG by the project's encoder (the picture
// styles' only format), or the book style's drawing as SVG or PDF, a PDF
// dated sourceDate (seconds since 1970, as SOURCE_DATE_EPOCH gives it), or
// undated. Fails with kCannotMakeDiagram for memory, and Invalid for a
// vector format asked of a composed diagram.
Expected<std::string> EncodeDiagram(const Diagram& diagram, DiagramFormat format,
                                    std::optional<std::int64_t> sourceDate = std::nullopt);

// A position to print, and the move into it: the chosen position of input,
// a layout's through the set's map.
struct PositionAt {
    Position position;
    std::optional<Move> previous;
};
Expected<PositionAt> PositionOf(const NotationInput& input, const PositionChoice& choice, const DiagramSet& set);

// The square of the position that a drawn cell shows, as players name it:
// ２三. Under flip that is the position's square, not the cell's place.
std::string SquareNameOfCell(int column, int row, bool flipped);

// The board picture's file name in the set: board-flipped.png under flip
// when it stands beside board.png, else board.png.
std::string BoardFileName(const DiagramOptions& options);

// The size the options' sheets reach at most for a board of that size, for
// charging memory before a position is read.
QSize SheetAllowance(QSize board, const DiagramOptions& options);
// The size a drawn diagram of the options' width reaches at most.
QSize BookAllowance(const DiagramOptions& options);

} // namespace zelvanto
