// Zelvanto — a position's whole way to its diagram.
#include "pipeline/DiagramPipeline.h"

#include "base/KanjiNumerals.h"
#include "diagram/Overlay.h"
#include "diagram/PngEncoder.h"
#include "diagram/Scale.h"
#include "diagram/Sheet.h"
#include "position/Flip.h"
#include "position/JapaneseMove.h"
#include "position/Layout.h"
#include "position/NotationText.h"
#include "position/Sfen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <tuple>

namespace zelvanto {

namespace {

Result Failed(Result result, std::string action) { return std::move(result).setAction(std::move(action)); }

Result CannotReadMap(const DiagramSet& set)
{
    return Failed(set.map().result(), "cannot read piece map " + set.mapPath());
}

// A text that says no position is named as such; a file that cannot be had
// at all keeps the words the renderer always used.
Result CannotRead(Result result)
{
    const bool text = result.code() == Result::Code::Invalid;
    return Failed(std::move(result), text ? "cannot read position" : "cannot read position file");
}

// The number of moves to the chosen position, or why there is no such.
Expected<std::size_t> ChosenMove(const NotationInput& input, const PositionChoice& choice)
{
    const std::size_t moves = input.moveCount();
    const std::size_t move = choice.move.value_or(moves);
    if (move > moves) {
        const std::string held = moves == 0 ? "it holds no moves" : "it holds " + std::to_string(moves) + " moves";
        return Failed(Result::Invalid(held), "no position after move " + std::to_string(move));
    }
    return move;
}

// The record a position is taken from: a layout's through the map.
Expected<Record> RecordOf(const NotationInput& input, const DiagramSet& set)
{
    if (input.notation != Notation::Layout)
        return input.record;
    if (!set.map().ok())
        return CannotReadMap(set);
    Expected<Record> record = LayoutRecord(input.names, *set.map());
    if (!record.ok())
        return Failed(record.result(), "cannot read position");
    return record;
}

// One side's hand, and the pictures of its kinds for the side whose
// pieces the board shows that way.
Expected<HandShown> Hand(const Position& position, Side side, const std::string& name, Side picturesOf,
                         const DiagramSet& set, bool withPictures)
{
    if (withPictures && !set.map().ok())
        return CannotReadMap(set);
    HandShown hand;
    hand.side = side;
    hand.mark = side == Side::First ? "▲" : "△";
    hand.name = name;
    for (int index = 0; index < kHandKinds; ++index) {
        hand.counts[static_cast<std::size_t>(index)] = position.hand(side, HandKind(index));
        if (!withPictures)
            continue;
        const Piece piece{HandKind(index), false, picturesOf};
        const std::string* picture = set.map()->pictureFor(piece);
        if (!picture)
            return Failed(Result::Invalid(set.mapPath() + ": no picture for " + DescribePiece(piece)),
                          "cannot draw the hands");
        hand.pictures[static_cast<std::size_t>(index)] = *picture;
    }
    return hand;
}

std::string Marked(Side side, const std::string& name)
{
    return name.empty() ? name : (side == Side::First ? "▲" : "△") + name;
}

// The sheet's texts and hands.
Result ResolveSheet(const NotationInput& input, std::size_t move, const DiagramOptions& options, const DiagramSet& set,
                    ResolvedPosition& resolved)
{
    const bool layout = input.notation == Notation::Layout;
    // The book style writes the hands; the picture styles draw them with
    // the set's pictures.
    const bool withPictures = options.style != DiagramStyle::Book;
    // A layout holds a board alone: empty hands and no names or moves.
    const Position empty;
    const Position& position = layout ? empty : input.record.after(move);
    // Names come from records anyone may have written: nothing in them
    // that is no text to draw.
    const std::string black = CleanSheetText(options.black.value_or(layout ? std::string() : input.record.firstPlayer));
    const std::string white =
        CleanSheetText(options.white.value_or(layout ? std::string() : input.record.secondPlayer));

    // Seen from 後手's side, 後手's hand is the one beside the viewer, on the
    // right, and each hand is drawn with the pictures that face the way the
    // flipped board shows that side's pieces.
    const bool flip = options.flip;
    std::optional<HandShown>& firstColumn = flip ? resolved.left : resolved.right;
    std::optional<HandShown>& secondColumn = flip ? resolved.right : resolved.left;
    if (options.hands || options.handsBlack) {
        Expected<HandShown> hand =
            Hand(position, Side::First, black, flip ? Side::Second : Side::First, set, withPictures);
        if (!hand.ok())
            return hand.result();
        firstColumn = std::move(*hand);
    }
    if (options.hands) {
        Expected<HandShown> hand =
            Hand(position, Side::Second, white, flip ? Side::First : Side::Second, set, withPictures);
        if (!hand.ok())
            return hand.result();
        secondColumn = std::move(*hand);
    }
    // A name heads its hand; without one, 後手's stands above the board and
    // 先手's below, the other way round when the board is flipped.
    std::string& firstPlace = flip ? resolved.above : resolved.below;
    std::string& secondPlace = flip ? resolved.below : resolved.above;
    if (!firstColumn)
        firstPlace = Marked(Side::First, black);
    if (!secondColumn)
        secondPlace = Marked(Side::Second, white);

    resolved.title = CleanSheetText(options.title);
    resolved.caption = CleanSheetText(options.caption);
    if (options.captionAuto) {
        if (layout)
            return Failed(Result::Invalid("a layout holds no move count"), "cannot write the caption");
        resolved.caption = MoveCaption(input.record, move);
        // Sized for the widest caption the record could show, so that every
        // sheet of a record paged through has one size.
        const std::size_t moves = input.record.moveCount();
        if (moves > 0)
            resolved.captionSizing.push_back(FullWidthNumber(input.record.after(moves).moveNumber - 1) +
                                             "手目 ▲９九成銀不成 まで");
    }
    return {};
}

// The squares (cell numbers, as the position has them) the last move left
// and reached.
Expected<std::vector<int>> LastMoveSquares(const NotationInput& input, std::size_t move, const PositionChoice& choice,
                                           const DiagramSet& set)
{
    const Expected<Record> record = RecordOf(input, set);
    if (!record.ok())
        return record.result();
    // Paging through a game, its first picture is the start, before any
    // move: drawn plain rather than refused.
    if (choice.startOfPaging && move == 0)
        return std::vector<int>();
    const auto cannot = [](const char* why) { return Failed(Result::Invalid(why), "cannot mark the last move"); };
    const Move* previous = record->moveInto(move);
    if (!previous)
        return cannot("no move led to this position");
    if (previous->to == kNoSquare)
        return cannot("the record does not say which square it reached");
    std::vector<int> squares{previous->to};
    // A drop has no origin on the board; a BOD's 手数 line gives none.
    if (!previous->drop && previous->from != kNoSquare)
        squares.push_back(previous->from);
    return squares;
}

// Whether path names something, or something that cannot be told apart
// from a file that is there: only a name that is plainly missing is not.
bool Stands(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool OutOfMemory(const Result& result) { return result.code() == Result::Code::System && result.error() == ENOMEM; }

Result MemoryFailure(Result result) { return Failed(std::move(result), kCannotMakeDiagram); }

// A hand as the sheet draws it, its pictures read from the set's folder.
// A hand as the sheet draws it, its pictures read from the set's folder
// (none when the folder could not be opened). A picture that cannot be read
// is left out and listed, once, as a square's is; only memory fails it.
Expected<HandColumn> HandPictures(const HandShown& hand, const Expected<FolderHandle>& images, PictureCache* cache,
                                  std::vector<HandFailure>& missing)
{
    HandColumn column;
    column.shown = true;
    column.mark = hand.mark;
    column.name = hand.name;
    column.counts.assign(hand.counts.begin(), hand.counts.end());
    for (const std::string& name : hand.pictures) {
        if (!images.ok()) {
            column.pictures.emplace_back();
            continue;
        }
        Expected<Picture> picture = cache ? cache->load(*images, name) : Picture::Load(*images, name);
        if (!picture.ok()) {
            if (OutOfMemory(picture.result()))
                return MemoryFailure(picture.result());
            const auto said = [&](const HandFailure& f) { return f.side == hand.side && f.name == name; };
            if (std::none_of(missing.begin(), missing.end(), said))
                missing.push_back({hand.side, name, picture.result()});
            column.pictures.emplace_back();
            continue;
        }
        column.pictures.push_back(picture->Image());
    }
    return column;
}

// The number of characters of a text, as a reader counts them.
std::size_t Characters(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Whether a sheet of size, around a board of that size, stays within
// kMaxDiagramSide on each side once enlarged; if not, which side is over and
// what took it there: a text that makes the sheet larger than its board
// (the longest of them, named), or the enlargement.
Result WithinLimits(QSize board, QSize size, const ResolvedPosition& position, int scale)
{
    const qint64 width = qint64(size.width()) * scale;
    const qint64 height = qint64(size.height()) * scale;
    const bool wide = width > kMaxDiagramSide;
    const bool tall = height > kMaxDiagramSide;
    if (!wide && !tall)
        return {};
    std::string why = std::string(wide && tall ? "wider and taller"
                                      : wide   ? "wider"
                                               : "taller") +
        " than " + std::to_string(kMaxDiagramSide) + " pixels";
    // A sheet is wider than its board by its lines of text, and taller by
    // its hands, whose names are written top-down.
    std::vector<std::pair<std::string, const std::string*>> texts;
    if (wide && size.width() > board.width())
        texts = {{"the title", &position.title},
                 {"the caption", &position.caption},
                 {"the name above the board", &position.above},
                 {"the name below the board", &position.below}};
    if (tall && size.height() > board.height())
        for (const std::optional<HandShown>* hand : {&position.left, &position.right})
            if (*hand)
                texts.push_back({(*hand)->side == Side::First ? "先手's name" : "後手's name", &(*hand)->name});
    const auto longest = std::max_element(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
        return Characters(*a.second) < Characters(*b.second);
    });
    if (longest != texts.end() && !longest->second->empty())
        why += ": " + longest->first + " is " + std::to_string(Characters(*longest->second)) + " characters long";
    if (scale > 1)
        why += ", enlarged " + std::to_string(scale) + " times";
    const std::string action = scale > 1 ? "cannot enlarge the diagram to " : "cannot make a diagram of ";
    return Failed(Result::Invalid(why), action + std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

// The kanji a drawn piece is written with: と 杏 圭 全 馬 龍 for the
// promoted ones, one character each, and 玉 for both kings unless 後手's
// is asked to be 王.
std::string BookGlyph(const Piece& piece, bool secondKingOu)
{
    if (piece.kind == Kind::King)
        return piece.side == Side::Second && secondKingOu ? "王" : "玉";
    if (!piece.promoted)
        return PieceKanji(piece.kind, false);
    switch (piece.kind) {
    case Kind::Rook:
        return "龍";
    case Kind::Bishop:
        return "馬";
    case Kind::Silver:
        return "全";
    case Kind::Knight:
        return "圭";
    case Kind::Lance:
        return "杏";
    case Kind::Pawn:
        return "と";
    default:
        return PieceKanji(piece.kind, true);
    }
}

// ▲ and △ as books print them, ☗ and ☖.
std::string BookMark(Side side) { return side == Side::First ? "☗" : "☖"; }

// A hand as books write it: "持駒　飛角歩二", or "持駒　なし".
std::string HandText(const std::array<int, kHandKinds>& counts)
{
    std::string pieces;
    for (int index = 0; index < kHandKinds; ++index) {
        const int count = counts[static_cast<std::size_t>(index)];
        if (count > 0)
            pieces += PieceKanji(HandKind(index), false) + KanjiCount(count);
    }
    return "持駒　" + (pieces.empty() ? std::string("なし") : pieces);
}

std::string RoleName(Side side, bool handicap)
{
    if (handicap)
        return side == Side::First ? "下手" : "上手";
    return side == Side::First ? "先手" : "後手";
}

Expected<Diagram> DrawBook(const ResolvedPosition& position, const DiagramOptions& options, const DiagramSet& set)
{
    auto drawing = std::make_shared<BookDrawing>();
    drawing->content = BookContentOf(position, options);
    drawing->layout = LayOutBook(drawing->content, options.width);
    drawing->font = set.font();
    Diagram diagram;
    if (options.format == DiagramFormat::Png) {
        Expected<QImage> image = DrawBookImage(drawing->layout, drawing->content, drawing->font);
        if (!image.ok())
            return MemoryFailure(image.result());
        diagram.image = std::move(*image);
    }
    diagram.squares.reserve(kCellCount);
    for (int n = 0; n < kCellCount; ++n) {
        const Cell cell = CellFromNumber(n);
        diagram.squares.push_back(drawing->layout.cell(cell.column, cell.row));
    }
    diagram.drawing = std::move(drawing);
    return diagram;
}

} // namespace

BookContent BookContentOf(const ResolvedPosition& position, const DiagramOptions& options)
{
    BookContent content;
    const bool flip = options.flip;
    for (int cell = 0; cell < kCellCount; ++cell) {
        const Piece& piece = position.position.at(flip ? FlippedSquare(cell) : cell);
        if (piece.empty())
            continue;
        BookSquare& square = content.squares[static_cast<std::size_t>(cell)];
        square.glyph = BookGlyph(piece, options.secondKingOu);
        // 後手's pieces face 先手, and the other way round seen from 後手.
        square.turned = (piece.side == Side::Second) != flip;
    }
    content.shaded = position.highlighted;
    content.shade = options.markColour.value_or(kBookShade);
    content.flipped = flip;
    const auto toMove = [&](Side side) {
        return options.markSideToMove && position.sideKnown && position.position.sideToMove == side;
    };
    for (const auto& [hand, line] :
         {std::pair{&position.left, &content.left}, std::pair{&position.right, &content.right}}) {
        if (!*hand)
            continue;
        const HandShown& shown = **hand;
        *line = {true, BookMark(shown.side),
                 (shown.name.empty() ? RoleName(shown.side, position.handicap) : shown.name) + "　" +
                     HandText(shown.counts),
                 toMove(shown.side)};
    }
    content.roomForHands = position.left || position.right;
    // Without a hand, a side's name stands above the board (the far side's)
    // or below it, its mark as books print it.
    const Side aboveSide = flip ? Side::First : Side::Second;
    for (const auto& [text, line, side] : {std::tuple{&position.above, &content.above, aboveSide},
                                           std::tuple{&position.below, &content.below, Opponent(aboveSide)}}) {
        const std::string_view mark = side == Side::First ? "▲" : "△";
        if (text->empty())
            continue;
        const std::string name = text->starts_with(mark) ? text->substr(mark.size()) : *text;
        *line = {true, BookMark(side), name, toMove(side)};
    }
    content.roomForAbove = content.above.shown;
    content.roomForBelow = content.below.shown;
    content.title = position.title;
    content.caption = position.caption;
    content.roomForCaption = !position.caption.empty() || !position.captionSizing.empty() || options.captionAuto;
    return content;
}

Expected<std::string> EncodeDiagram(const Diagram& diagram, DiagramFormat format,
                                    std::optional<std::int64_t> sourceDate)
{
    Expected<std::string> bytes = Result::Invalid("nothing to write");
    switch (format) {
    case DiagramFormat::Png:
        bytes = EncodePng(diagram.image, diagram.enlargement);
        break;
    case DiagramFormat::Svg:
    case DiagramFormat::Pdf:
        if (!diagram.drawing)
            return Failed(Result::Invalid("SVG and PDF are made of drawn diagrams alone (--style book)"),
                          kCannotMakeDiagram);
        bytes = format == DiagramFormat::Svg
            ? BookSvg(diagram.drawing->layout, diagram.drawing->content, diagram.drawing->font)
            : BookPdf(diagram.drawing->layout, diagram.drawing->content, diagram.drawing->font, sourceDate);
        break;
    }
    if (!bytes.ok())
        return Failed(bytes.result(), kCannotMakeDiagram);
    return bytes;
}

Expected<NotationInput> ReadInputBytes(std::string_view bytes, std::string_view name)
{
    Expected<NotationInput> input = ReadNotation(bytes, name);
    if (!input.ok())
        return Failed(input.result(), "cannot read position");
    return input;
}

Expected<NotationInput> ReadInputFile(const std::string& path)
{
    Expected<NotationInput> input = ReadNotationFile(path);
    if (!input.ok())
        return CannotRead(input.result());
    return input;
}

Expected<NotationInput> ReadInputSfen(std::string_view text)
{
    Expected<Record> record = ReadSfen(text);
    if (!record.ok())
        return CannotRead(record.result());
    NotationInput input;
    input.notation = Notation::Sfen;
    input.record = std::move(*record);
    return input;
}

Expected<ResolvedPosition> ResolvePosition(const NotationInput& input, const PositionChoice& choice,
                                           const DiagramOptions& options, const DiagramSet& set)
{
    const Expected<std::size_t> move = ChosenMove(input, choice);
    if (!move.ok())
        return move.result();
    ResolvedPosition resolved;
    resolved.layout = input.notation == Notation::Layout;
    resolved.sideKnown = !resolved.layout;
    resolved.handicap = !resolved.layout && input.record.handicap;
    if (!resolved.layout) {
        resolved.position = input.record.after(*move);
        if (const Move* previous = input.record.moveInto(*move))
            resolved.lastMove = *previous;
    }
    if (SheetAsked(options))
        if (Result sheet = ResolveSheet(input, *move, options, set, resolved); !sheet.ok())
            return sheet;

    std::vector<int> squares = options.marks;
    if (options.lastMove) {
        const Expected<std::vector<int>> last = LastMoveSquares(input, *move, choice, set);
        if (!last.ok())
            return last.result();
        squares.insert(squares.end(), last->begin(), last->end());
    }
    // Marks name squares of the board, so they turn with it.
    for (const int square : squares)
        resolved.highlighted.push_back(CellFromNumber(options.flip ? FlippedSquare(square) : square));
    if (options.style == DiagramStyle::Book) {
        // Drawn from the position itself: a notation needs no map, and a
        // layout's names become pieces through it.
        if (resolved.layout) {
            const Expected<Record> record = RecordOf(input, set);
            if (!record.ok())
                return record.result();
            resolved.position = record->after(0);
        }
        return resolved;
    }
    Expected<std::vector<std::string>> names = BoardNames(input, *move, set.map());
    if (!names.ok())
        return Failed(names.result(),
                      set.map().ok() ? "cannot draw position" : "cannot read piece map " + set.mapPath());
    resolved.names = std::move(*names);
    if (options.flip) {
        // A layout is drawn without the map, but turning its pieces round
        // needs it.
        if (!set.map().ok())
            return CannotReadMap(set);
        Expected<std::vector<std::string>> flipped = FlipNames(resolved.names, *set.map());
        if (!flipped.ok())
            return Failed(flipped.result(), "cannot turn the board round");
        resolved.names = std::move(*flipped);
    }
    return resolved;
}

Expected<Diagram> DrawDiagram(const ResolvedPosition& position, const DiagramOptions& options, DiagramSet& set)
{
    if (options.style == DiagramStyle::Book)
        return DrawBook(position, options, set);
    PictureCache* cache = set.cache();
    SheetContent sheet;
    sheet.title = position.title;
    sheet.above = position.above;
    sheet.below = position.below;
    sheet.caption = position.caption;
    sheet.captionSizing = position.captionSizing;
    std::vector<HandFailure> missingInHands;
    Result handFolder;
    if (position.left || position.right) {
        const Expected<FolderHandle> images = FolderHandle::Open(set.dir() + "image/");
        handFolder = images.result();
        for (const auto& [hand, column] : {std::pair{&position.left, &sheet.left}, {&position.right, &sheet.right}}) {
            if (!*hand)
                continue;
            Expected<HandColumn> drawn = HandPictures(**hand, images, cache, missingInHands);
            if (!drawn.ok())
                return drawn.result();
            *column = std::move(*drawn);
        }
    }

    QImage mark;
    if (!position.highlighted.empty()) {
        const std::string markPath = set.dir() + "mark.png";
        Expected<Picture> loaded = cache ? cache->load(markPath) : Picture::Load(markPath);
        if (loaded.ok())
            mark = loaded->Image();
        else if (Stands(markPath))
            return Failed(loaded.result(), "cannot open mark picture " + markPath);
    }

    BoardGrid grid;
    AssignCellNames(grid, position.names);
    ComposeOptions compose;
    compose.board = BoardFileName(options);
    compose.blend = options.blend;
    compose.grid = set.grid();
    compose.gridMustFit = set.gridGiven();
    Expected<ComposedDiagram> composed = ComposeDiagram(set.dir(), grid, cache, compose);
    if (!composed.ok()) {
        if (composed.result().code() == Result::Code::Invalid) // the set's grid does not fit its board
            return Failed(std::move(composed.failure()).setPath(set.gridSource()), kCannotUseGrid);
        return Failed(composed.result(), OutOfMemory(composed.result()) ? kCannotMakeDiagram : kCannotOpenBoard);
    }
    Diagram diagram{std::move(composed->image),
                    std::move(composed->missing),
                    std::move(missingInHands),
                    composed->imageFolder.ok() ? handFolder : composed->imageFolder,
                    {},
                    {},
                    {}};
    if (!position.highlighted.empty()) {
        if (Result laid = HighlightCells(diagram.image, position.highlighted,
                                         options.markColour.value_or(kDefaultMarkColour), mark, composed->squares);
            !laid.ok())
            return MemoryFailure(laid);
    }

    // The enlarged size is known before anything is enlarged: a diagram over
    // the limit never takes the memory it would need. The limit holds for
    // the whole sheet, on each side.
    const QSize size = SheetSize(diagram.image.size(), sheet, set.font());
    if (Result over = WithinLimits(diagram.image.size(), size, position, options.scale); !over.ok())
        return over;
    const QPoint origin = SheetBoardOrigin(diagram.image.size(), sheet, set.font());
    diagram.squares.reserve(composed->squares.size());
    for (const QRect& square : composed->squares)
        diagram.squares.emplace_back(square.topLeft() + origin, square.size());
    if (sheet.any()) {
        Expected<ComposedSheet> drawn = ComposeSheet(diagram.image, sheet, set.font());
        if (!drawn.ok())
            return MemoryFailure(drawn.result());
        diagram.image = std::move(drawn->image);
        diagram.fontFellBack = drawn->fontFellBack;
    }
    diagram.enlargement = options.scale;
    return diagram;
}

Expected<PositionAt> PositionOf(const NotationInput& input, const PositionChoice& choice, const DiagramSet& set)
{
    const Expected<std::size_t> move = ChosenMove(input, choice);
    if (!move.ok())
        return move.result();
    const Expected<Record> record = RecordOf(input, set);
    if (!record.ok())
        return record.result();
    PositionAt at;
    at.position = record->after(*move);
    if (const Move* previous = record->moveInto(*move))
        at.previous = *previous;
    return at;
}

std::string SquareNameOfCell(int column, int row, bool flipped)
{
    const int cell = CellNumber(column, row);
    const int square = flipped ? FlippedSquare(cell) : cell;
    return FullWidthDigitText(FileOf(square)) + KanjiDigitText(RankOf(square));
}

std::string BoardFileName(const DiagramOptions& options)
{
    static const std::string plain = "board.png";
    static const std::string flipped = "board-flipped.png";
    return options.flip && Stands(options.dir + flipped) ? flipped : plain;
}

QSize BookAllowance(const DiagramOptions& options)
{
    // Taller than wide by the cells' shape, and by a title and a caption.
    return QSize(options.width, options.width * 5 / 4);
}

QSize SheetAllowance(QSize board, const DiagramOptions& options)
{
    if (!SheetAsked(options) || !board.isValid())
        return board;
    // Two hand columns of large pictures and a few lines of text: more
    // than any real sheet takes.
    return board + QSize(2 * 96, 8 * 24);
}

} // namespace zelvanto
