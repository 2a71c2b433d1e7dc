// Zelvanto — composing a diagram.
#include "diagram/Composer.h"

#include <string_view>

namespace {

const std::string& CellName(const BoardGrid& board, int column, int row)
{
    static const std::string none;
    if (column >= board.columnCount())
        return none;
    const BoardGrid::Column& cells = board[column];
    return static_cast<size_t>(row) < cells.size() ? cells[static_cast<size_t>(row)] : none;
}

} // namespace

std::string PiecePicturePath(const std::string& appDir, const std::string& name)
{
    // Names can come from a position file someone else wrote, so a name may
    // not reach outside the image folder. The check is on the name's own
    // '/'-separated steps: "a/../b.png" stays inside and is allowed.
    if (name.find('\0') != std::string::npos || (!name.empty() && name.front() == '/'))
        return {};
    int depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view step(name.data() + start, end - start);
        if (step == "..") {
            if (--depth < 0)
                return {};
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
        start = end + 1;
    }
    // Anything that is not a regular file, the image folder itself included
    // (the empty name), is refused when it is read.
    return appDir + "image/" + name;
}

Composition ComposeDiagram(const std::string& appDir, const BoardGrid& board)
{
    Picture canvas;
    if (canvas.Load(appDir + "board.png") != 0)
        return {kBoardLoadFailed, {}};
    // Pieces are copied in 32 bits whatever depth the board file has, so a
    // one-bit board still takes coloured pieces; its alpha channel, if any,
    // stays one (ARGB32), and so does the output file's.
    QImage& image = canvas.image();
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            // Read afresh for every cell: the diagram shows the files as they
            // are now. A picture that cannot be read stays empty and copies
            // nothing, so the board shows through; that is never reported.
            const std::string path = PiecePicturePath(appDir, CellName(board, column, row));
            if (path.empty())
                continue;
            Picture piece;
            piece.Load(path);
            piece.CopyTo(canvas, kDiagramOriginX + kDiagramStep * column, kDiagramOriginY + kDiagramStep * row);
        }
    }
    Composition result;
    result.image = std::move(image);
    return result;
}
