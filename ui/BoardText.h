// Zelvanto — the board as text and text as a board: what the main window
// puts on the clipboard as a position, and what it takes from a pasted text
// or a dropped file.
#pragma once

#include "board/BoardGrid.h"
#include "position/Notation.h"
#include "position/Record.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvanto {

// What the window knows of its position beyond the 81 names. Only a
// notation says any of it: a layout, or a cleared board, leaves it unknown.
struct PositionFacts {
    bool known = false; // none of the below means anything when false
    std::array<std::array<int, kHandKinds>, 2> hands{}; // as Position::hands
    Side sideToMove = Side::First;
    int moveNumber = 1;
    std::optional<Move> lastMove; // the move into the position, when the notation gives one
    // The players, as the record names them, and whether they are 下手 and 上手.
    std::string firstPlayer;
    std::string secondPlayer;
    bool handicap = false;

    bool hasHands() const;
    friend bool operator==(const PositionFacts&, const PositionFacts&) = default;
};

// What a text gives the board.
struct BoardText {
    enum class Outcome {
        Board, // names holds the 81 names
        NotAPosition, // nothing the window reads as a position
        MapUnreadable, // a notation, but the piece map is missing or cannot draw it
    };
    Outcome outcome = Outcome::NotAPosition;
    std::vector<std::string> names; // in cell order, as AssignCellNames takes them
    PositionFacts facts; // known for a notation; facts.hasHands() the board cannot show
    // The notation read, whole, for a diagram that shows more than the
    // board: its moves name the last one as the record wrote it.
    std::shared_ptr<const NotationInput> input;
    std::string mapPath; // the map that was read or wanted
};

// Reads bytes as a position: SFEN, USI, BOD, KIF or CSA, recognised as
// ReadNotation recognises them (by fileName's extension when it has a
// notation's, else by content), or an 81-line layout, which must hold 81
// lines or more. A record gives its last position. A notation is turned into
// names through the piece map beside the program (appDir + pieces.map),
// read afresh; a layout needs none.
BoardText ReadBoardText(std::string_view bytes, std::string_view fileName, const std::string& appDir);

// Reads the file at path as 読み込み does: a notation when its extension
// or, failing that, its content says so (as ReadBoardText recognises one),
// else the 81-line layout by ReadPositionFile's rules, short files
// included. A notation that cannot be read is NotAPosition: the layout
// reader never gets it. So is a file that cannot be had, or a notation
// file larger than kMaxNotationBytes.
BoardText ReadBoardFile(const std::string& path, const std::string& appDir);

// The facts of a notation's position: the last one of a record.
PositionFacts FactsOf(const NotationInput& input);

// The position on the board as text: SFEN when the piece map beside the
// program names every square's picture, with the side to move, the hands and
// the move number that facts give when known ("… b - 1" when not), else the
// 81-line layout, one name a line, each ending in LF.
std::string BoardPositionText(const BoardGrid& board, const PositionFacts& facts, const std::string& appDir);

} // namespace zelvanto
