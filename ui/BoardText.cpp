// Zelvanto — the board as text and text as a board.
#include "ui/BoardText.h"

#include "base/SafeFile.h"
#include "position/Notation.h"
#include "position/PieceMap.h"
#include "position/PositionFile.h"
#include "position/Sfen.h"

#include <algorithm>

namespace zelvanto {

namespace {

// Lines as the layout counts them: each line feed ends one, and a last line
// without one counts too.
size_t LineCount(std::string_view bytes)
{
    const auto feeds = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    return feeds + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

} // namespace

bool PositionFacts::hasHands() const
{
    for (const auto& hand : hands)
        for (const int count : hand)
            if (count > 0)
                return true;
    return false;
}

PositionFacts FactsOf(const NotationInput& input)
{
    PositionFacts facts;
    if (input.notation == Notation::Layout)
        return facts;
    const size_t moves = input.moveCount();
    const Position& position = input.record.after(moves);
    facts.known = true;
    facts.hands = position.hands;
    facts.sideToMove = position.sideToMove;
    facts.moveNumber = position.moveNumber;
    if (const Move* last = input.record.moveInto(moves))
        facts.lastMove = *last;
    facts.firstPlayer = input.record.firstPlayer;
    facts.secondPlayer = input.record.secondPlayer;
    facts.handicap = input.record.handicap;
    return facts;
}

BoardText ReadBoardText(std::string_view bytes, std::string_view fileName, const std::string& appDir)
{
    BoardText read;
    read.mapPath = appDir + PieceMap::kFileName;
    Expected<NotationInput> input = ReadNotation(bytes, fileName);
    if (!input.ok())
        return read;
    // A text shorter than a board is a note, a name or a stray word, not a
    // layout with its last squares left empty.
    if (input->notation == Notation::Layout && LineCount(bytes) < static_cast<size_t>(kCellCount))
        return read;
    // A notation's pieces are named through the map, read afresh; a layout
    // needs none.
    Expected<std::vector<std::string>> names = input->notation == Notation::Layout
        ? Expected<std::vector<std::string>>(input->names)
        : BoardNames(*input, input->moveCount(), PieceMap::Read(read.mapPath));
    if (!names.ok()) {
        read.outcome = BoardText::Outcome::MapUnreadable;
        return read;
    }
    read.outcome = BoardText::Outcome::Board;
    read.names = std::move(*names);
    read.facts = FactsOf(*input);
    if (input->notation != Notation::Layout)
        read.input = std::make_shared<const NotationInput>(std::move(*input));
    return read;
}

BoardText ReadBoardFile(const std::string& path, const std::string& appDir)
{
    BoardText read;
    read.mapPath = appDir + PieceMap::kFileName;
    const Expected<std::string> bytes = ReadRegularFile(path, kMaxNotationBytes);
    bool layout = false;
    if (bytes.ok()) {
        layout = NotationOfBytes(*bytes, path) == Notation::Layout;
    } else {
        // Larger than any notation: a layout, whose reader stops at its 81st
        // line, unless the name says it is a notation.
        if (bytes.result().code() != Result::Code::TooLarge || NotationFromExtension(path))
            return read;
        layout = true;
    }
    if (!layout)
        return ReadBoardText(*bytes, path, appDir);
    // Read again by the layout's own rules, which keep short and foreign
    // files that no paste would take for a position.
    Expected<std::vector<std::string>> names = ReadPositionFile(path);
    if (!names.ok())
        return read;
    read.outcome = BoardText::Outcome::Board;
    read.names = std::move(*names);
    return read;
}

std::string BoardPositionText(const BoardGrid& board, const PositionFacts& facts, const std::string& appDir)
{
    const std::vector<std::string> names = ToCellNames(board);
    if (const Expected<PieceMap> map = PieceMap::Read(appDir + PieceMap::kFileName); map.ok()) {
        if (Expected<Position> position = map->toPosition(names); position.ok()) {
            // The board is the squares as they stand, edited or not; the
            // rest is what the notation said.
            if (facts.known) {
                position->hands = facts.hands;
                position->sideToMove = facts.sideToMove;
                position->moveNumber = facts.moveNumber;
            }
            return SfenText(*position);
        }
    }
    std::string text;
    for (const std::string& name : names)
        text += name + '\n';
    return text;
}

} // namespace zelvanto
