// Zelvanto — the diagram the export window makes: the window's position
// with the options chosen for it, drawn by the same pipeline the renderer
// runs, so that a file saved here is byte for byte the renderer's.
#pragma once

#include "base/Expected.h"
#include "board/BoardGrid.h"
#include "pipeline/DiagramOptions.h"
#include "pipeline/DiagramPipeline.h"
#include "pipeline/DiagramSet.h"
#include "position/Notation.h"
#include "ui/BoardText.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvanto {

// What the export window lets the user choose. It outlives the window, so
// that the next opening starts where the last one ended.
struct ExportSettings {
    enum class Hands { Both, FirstOnly, None };
    enum class Caption { None, Auto, Text };

    DiagramStyle style = DiagramStyle::Book;
    std::string set; // a folder under sets/ beside the program; empty: the program's own
    int scale = 1; // the pictures' whole-pixel enlargement
    int width = kDefaultBookWidth; // the drawn diagram's
    Hands hands = Hands::Both;
    std::string title;
    Caption caption = Caption::None;
    std::string captionText;
    bool lastMove = false;
    bool flip = false;
    bool secondKingOu = false;
    bool blend = false; // the pictures' pieces laid over the board by their alpha
    std::optional<std::uint32_t> markColour; // ARGB; nothing: the style's own
    std::vector<int> marks; // squares of the position, as cell numbers, in the order marked
    DiagramFormat saveFormat = DiagramFormat::Png; // the kind of file last saved

    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

// The players' names as the window shows them: nothing leaves the record's.
struct ExportNames {
    std::optional<std::string> first;
    std::optional<std::string> second;
};

// The window's position as the pipeline reads it: the notation read, while
// the board is still the one it gave (read is null once a square changes),
// else the board's names with what the window knows of the rest, or a
// layout when it knows nothing else.
std::shared_ptr<const NotationInput> WindowInput(const BoardGrid& board, const PositionFacts& facts,
                                                 std::shared_ptr<const NotationInput> read, const std::string& appDir);

// The options the settings stand for, in format, with the program's sets
// beside appDir, for input: what its position cannot give is not asked for
// (the last move of a position without one, a move count of a layout), so
// that a setting kept from another position never fails this one.
DiagramOptions ExportOptions(const ExportSettings& settings, const ExportNames& names, const std::string& appDir,
                             DiagramFormat format, const NotationInput& input);

// Whether input's position has a move into it to mark.
bool HasLastMove(const NotationInput& input);

// The picture sets beside the program: "" for its own, then each folder
// under sets/ that holds a board picture, in name order.
std::vector<std::string> AvailableSets(const std::string& appDir);

// Marks or unmarks the position's square drawn at cell of a diagram drawn
// with flip.
void ToggleMark(std::vector<int>& marks, int drawnCell, bool flip);

// The cell drawn at point of a diagram (in its pixels), or nothing.
std::optional<int> DrawnCellAt(const Diagram& diagram, QPoint point);

// Draws the window's diagrams. It keeps each set it has read for as long as
// it lives, so that a change of option draws again without reading the
// set's pictures anew. Main thread: the text is readied there.
class ExportDrawer {
public:
    explicit ExportDrawer(std::string appDir);

    // The diagram, its picture in options.format (for PNG, as the picture
    // the preview shows).
    Expected<Diagram> draw(const NotationInput& input, const DiagramOptions& options);
    // The file, as the renderer writes it for the same input and options.
    Expected<std::string> file(const NotationInput& input, const DiagramOptions& options);

private:
    DiagramSet& setFor(const DiagramOptions& options);

    std::string m_appDir;
    std::map<std::pair<std::string, bool>, std::unique_ptr<DiagramSet>> m_sets;
};

// What a diagram had to leave out, as lines the window lists, naming
// squares as players do (２三).
std::vector<std::string> ExportWarnings(const Diagram& diagram, bool flip);

// Why a diagram could not be drawn, as the window says it.
std::string ExportFailure(const Result& result);

} // namespace zelvanto
