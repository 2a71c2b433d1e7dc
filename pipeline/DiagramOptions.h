// Zelvanto — what one diagram is asked to show, however the asking is done:
// the renderer's command line, a window's controls or a web request fill
// the same value.
//
// This header and its unit stand on base alone, so that whatever reads
// options (the renderer's parser, say) needs none of the drawing.
#pragma once

#include "base/DiagramSizes.h"
#include "base/Expected.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvanto {

// How far a diagram may be enlarged by whole pixels.
inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 8;

// How a diagram is made: composed from the set's pictures, or drawn as
// shogi books print it.
enum class DiagramStyle { Pictures, Book };
// The file a diagram is written as. Only a drawn diagram can be a vector
// one.
enum class DiagramFormat { Png, Svg, Pdf };

struct DiagramOptions {
    // The folder of the set: board.png, board-flipped.png, mark.png,
    // image/ and pieces.map, ending in '/'.
    std::string dir;
    std::string map; // another piece map; empty: pieces.map in dir
    std::optional<std::size_t> move; // the position after this many moves; nothing: the last
    int scale = 1; // enlarged by whole pixels, kMinScale to kMaxScale
    DiagramStyle style = DiagramStyle::Pictures;
    DiagramFormat format = DiagramFormat::Png;
    int width = kDefaultBookWidth; // a drawn diagram's, kMinBookWidth to kMaxBookWidth
    bool secondKingOu = false; // a drawn 後手's king as 王 rather than 玉

    // The board area.
    bool blend = false; // pieces laid over the board by their alpha
    bool flip = false; // the board as 後手 sees it
    std::vector<int> marks; // squares to highlight, as cell numbers of the position
    std::optional<std::uint32_t> markColour; // ARGB; nothing for the default
    bool lastMove = false; // highlight the squares the last move left and reached

    // The sheet around the board (see SheetAsked); flip trades the hands'
    // places too.
    bool hands = false; // both hands
    bool handsBlack = false; // 先手's alone
    std::optional<std::string> black; // 先手's name; nothing: the record's
    std::optional<std::string> white; // 後手's name; nothing: the record's
    std::string title;
    std::string caption;
    bool captionAuto = false; // the move count and the last move
    // The book style shades the mark of the side to move; a web link that
    // asks for the turn not to be shown turns it off.
    bool markSideToMove = true;

    // The piece map's path: map, or pieces.map in dir.
    std::string mapPath() const;
};

// Whether the options ask for anything around the board, and so for text.
bool SheetAsked(const DiagramOptions& options);

// Values as users write them, read the same way wherever they are written.
// Each gives nothing for text that is not such a value.

// A whole number of pixels from kMinScale to kMaxScale, in plain digits.
std::optional<int> ParseScale(const std::string& text);
// A drawn diagram's width: plain digits, kMinBookWidth to kMaxBookWidth.
std::optional<int> ParseWidth(const std::string& text);
// "png", "svg" or "pdf", in any letter case.
std::optional<DiagramFormat> ParseFormat(const std::string& text);
// The format a file name's extension names (.png, .svg, .pdf, in any
// letter case), or nothing for any other.
std::optional<DiagramFormat> FormatFromFileName(const std::string& name);
// "png", "svg", "pdf": a format's extension, without the dot.
const char* FormatExtension(DiagramFormat format);
// A move count: plain digits, of any number up to the largest a
// std::size_t holds (64 bits). Fails with Invalid whose what() says what
// is wanted: a whole number, or one no larger than that.
Expected<std::size_t> ParseMoveNumber(const std::string& text);
// Squares as file-rank digit pairs, each digit 1 to 9, separated by commas
// ("76,55"), as cell numbers in the order given. Fails with Invalid whose
// what() is the piece that does not read.
Expected<std::vector<int>> ParseSquares(const std::string& text);
// "#RRGGBB" or "#RRGGBBAA", in either case, as ARGB; without AA the alpha is
// the default tint's, so that a colour alone still lets the piece show.
std::optional<std::uint32_t> ParseColour(const std::string& text);

} // namespace zelvanto
