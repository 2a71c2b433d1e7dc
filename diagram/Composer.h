// Zelvanto — composing a diagram: the board picture with every cell's piece
// picture copied onto it.
#pragma once

#include "base/Result.h"
#include "board/BoardGrid.h"
#include "picture/Picture.h"
#include "picture/PictureCache.h"

#include <string>

inline constexpr int kDiagramOriginX = 2;
inline constexpr int kDiagramOriginY = 10;
inline constexpr int kDiagramStep = 12;

// Loads appDir + "board.png" and copies each cell's picture, read afresh from
// name beneath appDir + "image/" (see OpenBeneath), row by row to
// (2 + 12·c, 10 + 12·r), into diagram. A piece picture that cannot be loaded,
// or whose name or a link on its way leads outside the image folder, copies
// nothing and is not reported. The only failure is the board's: its load's
// own result, naming board.png, with diagram null.
// With a cache, pictures come from it and are decoded only when their file
// has changed since (the renderer keeps one for a whole batch); without,
// every file is read and decoded afresh, as the dialog wants.
Result ComposeDiagram(const std::string& appDir, const BoardGrid& board, QImage& diagram,
                      PictureCache* cache = nullptr);

// The path of a piece picture, or "" when the name alone shows that it is not
// safe to open: an absolute path, a ".." step that climbs out of the image
// folder, or a NUL. What only the file system can tell (a link that leads
// out) is refused when the picture is opened.
std::string PiecePicturePath(const std::string& appDir, const std::string& name);
