// Zelvanto — the export window's diagrams.
#include "ui/ExportDiagram.h"

#include "position/Flip.h"
#include "position/PieceMap.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace zelvanto {

std::shared_ptr<const NotationInput> WindowInput(const BoardGrid& board, const PositionFacts& facts,
                                                 std::shared_ptr<const NotationInput> read, const std::string& appDir)
{
    if (read)
        return read;
    auto input = std::make_shared<NotationInput>();
    input->names = ToCellNames(board);
    if (!facts.known)
        return input; // a layout: the names, and nothing else is known
    // The squares as they stand, edited or not, read through the map beside
    // the program as the window reads every notation; the rest is what the
    // notation said. A board the map cannot name stays a layout.
    const Expected<PieceMap> map = PieceMap::Read(appDir + PieceMap::kFileName);
    if (!map.ok())
        return input;
    Expected<Position> position = map->toPosition(input->names);
    if (!position.ok())
        return input;
    position->hands = facts.hands;
    position->sideToMove = facts.sideToMove;
    position->moveNumber = facts.moveNumber;
    input->notation = Notation::Sfen;
    input->names.clear();
    input->record.start = *position;
    input->record.positions.push_back(std::move(*position));
    input->record.previous = facts.lastMove;
    input->record.firstPlayer = facts.firstPlayer;
    input->record.secondPlayer = facts.secondPlayer;
    input->record.handicap = facts.handicap;
    return input;
}

bool HasLastMove(const NotationInput& input)
{
    return input.notation != Notation::Layout && input.record.moveInto(input.moveCount()) != nullptr;
}

DiagramOptions ExportOptions(const ExportSettings& settings, const ExportNames& names, const std::string& appDir,
                             DiagramFormat format, const NotationInput& input)
{
    DiagramOptions options;
    options.dir = settings.set.empty() ? appDir : appDir + "sets/" + settings.set + "/";
    options.style = settings.style;
    options.format = settings.style == DiagramStyle::Book ? format : DiagramFormat::Png;
    const bool book = settings.style == DiagramStyle::Book;
    options.scale = book ? 1 : std::clamp(settings.scale, kMinScale, kMaxScale);
    options.width = std::clamp(settings.width, kMinBookWidth, kMaxBookWidth);
    options.secondKingOu = book && settings.secondKingOu;
    options.blend = !book && settings.blend;
    options.markColour = settings.markColour;
    options.flip = settings.flip;
    options.marks = settings.marks;
    options.lastMove = settings.lastMove && HasLastMove(input);
    options.hands = settings.hands == ExportSettings::Hands::Both;
    options.handsBlack = settings.hands == ExportSettings::Hands::FirstOnly;
    options.black = names.first;
    options.white = names.second;
    options.title = settings.title;
    if (settings.caption == ExportSettings::Caption::Text)
        options.caption = settings.captionText;
    options.captionAuto = settings.caption == ExportSettings::Caption::Auto && input.notation != Notation::Layout;
    return options;
}

std::vector<std::string> AvailableSets(const std::string& appDir)
{
    std::vector<std::string> sets{std::string()};
    const QDir folder(QFile::decodeName(QByteArray::fromStdString(appDir + "sets")));
    // QDir sorts by name; a folder is a set when it has a board to draw on.
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        if (QFile::exists(folder.filePath(name) + QStringLiteral("/board.png")))
            sets.push_back(QFile::encodeName(name).toStdString());
    return sets;
}

void ToggleMark(std::vector<int>& marks, int drawnCell, bool flip)
{
    if (drawnCell < 0 || drawnCell >= kCellCount)
        return;
    const int square = flip ? FlippedSquare(drawnCell) : drawnCell;
    const auto at = std::find(marks.begin(), marks.end(), square);
    if (at != marks.end())
        marks.erase(at);
    else
        marks.push_back(square);
}

std::optional<int> DrawnCellAt(const Diagram& diagram, QPoint point)
{
    for (size_t n = 0; n < diagram.squares.size(); ++n)
        if (diagram.squares[n].contains(point))
            return static_cast<int>(n);
    return std::nullopt;
}

ExportDrawer::ExportDrawer(std::string appDir)
    : m_appDir(std::move(appDir))
{
}

DiagramSet& ExportDrawer::setFor(const DiagramOptions& options)
{
    const auto key = std::pair{options.dir, options.style == DiagramStyle::Book};
    auto found = m_sets.find(key);
    if (found == m_sets.end()) {
        auto set = std::make_unique<DiagramSet>(options);
        // The text is readied whether or not a sheet is asked for now: the
        // next change of option may ask for one.
        set->readyText(m_appDir);
        found = m_sets.emplace(key, std::move(set)).first;
    }
    return *found->second;
}

Expected<Diagram> ExportDrawer::draw(const NotationInput& input, const DiagramOptions& options)
{
    DiagramSet& set = setFor(options);
    const Expected<ResolvedPosition> position = ResolvePosition(input, PositionChoice{}, options, set);
    if (!position.ok())
        return position.result();
    return DrawDiagram(*position, options, set);
}

Expected<std::string> ExportDrawer::file(const NotationInput& input, const DiagramOptions& options)
{
    const Expected<Diagram> diagram = draw(input, options);
    if (!diagram.ok())
        return diagram.result();
    // Undated, as the renderer's are unless SOURCE_DATE_EPOCH gives a date:
    // the same drawing gives the same bytes.
    return EncodeDiagram(*diagram, options.format);
}

std::vector<std::string> ExportWarnings(const Diagram& diagram, bool flip)
{
    std::vector<std::string> lines;
    if (!diagram.imageFolder.ok())
        lines.push_back("駒画像のフォルダを開けませんでした : " + diagram.imageFolder.path());
    for (const CellFailure& failure : diagram.missing)
        lines.push_back(SquareNameOfCell(failure.column, failure.row, flip) + " : 駒画像「" + failure.name +
                        "」を描けませんでした");
    for (const HandFailure& failure : diagram.missingInHands)
        lines.push_back(std::string(failure.side == Side::First ? "先手" : "後手") + "の持駒 : 駒画像「" +
                        failure.name + "」を描けませんでした");
    if (!diagram.fontFellBack.ok())
        lines.push_back("文字の書体を使えなかったので、代わりの書体で描きました");
    return lines;
}

std::string ExportFailure(const Result& result)
{
    std::string text = "図面を作れませんでした";
    if (!result.path().empty())
        text += " : " + result.path();
    const std::string cause = result.cause();
    if (!cause.empty())
        text += " (" + cause + ")";
    return text;
}

} // namespace zelvanto
