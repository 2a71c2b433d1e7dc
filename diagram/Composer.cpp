// Zelvanto — composing a diagram.
#include "diagram/Composer.h"

#include "base/SafeFile.h"

#include <string_view>
#include <unordered_map>

namespace {

const std::string& CellName(const BoardGrid& board, int column, int row)
{
    static const std::string none;
    if (column >= board.columnCount())
        return none;
    const BoardGrid::Column& cells = board[column];
    return static_cast<size_t>(row) < cells.size() ? cells[static_cast<size_t>(row)] : none;
}

// The pictures decoded so far in one composition, keyed by the bytes of the
// file they came from. A full board names only a dozen or so different files
// (the blank square alone fills about half of it) and decoding is most of
// what a cell costs, so a file whose bytes equal one already decoded reuses
// that picture. Every cell's file is still read: the key is what is on disk
// now, not the name, so a file that changed, or two names for one file, can
// never show a stale picture. Decoding the same bytes under the same limits
// always gives the same picture, so the diagram is the same either way.
class DecodedPictures {
public:
    // The picture in the file name leads to beneath folder, as
    // Picture::Load would give it.
    Picture Load(const FolderHandle& folder, const std::string& name)
    {
        std::string bytes;
        Picture picture;
        if (!ReadRegularFileBeneath(folder, name, m_limits.maxFileBytes, bytes).ok())
            return picture;
        if (const auto it = m_pictures.find(bytes); it != m_pictures.end())
            return it->second;
        picture.LoadFromBytes(bytes, m_limits);
        // Kept only while the run's pictures are small together: a position
        // naming 81 different large files must not hold them all at once.
        const size_t cost = bytes.size() + static_cast<size_t>(picture.image().sizeInBytes());
        if (m_kept + cost <= kKeepBytes) {
            m_kept += cost;
            m_pictures.emplace(std::move(bytes), picture);
        }
        return picture;
    }

private:
    static constexpr size_t kKeepBytes = 8u * 1024u * 1024u;
    const PictureLimits m_limits{};
    std::unordered_map<std::string, Picture> m_pictures;
    size_t m_kept = 0;
};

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

Result ComposeDiagram(const std::string& appDir, const BoardGrid& board, QImage& diagram, PictureCache* cache)
{
    diagram = QImage();
    Picture canvas;
    const std::string boardPath = appDir + "board.png";
    Result loaded;
    if (cache)
        canvas = cache->Load(boardPath, &loaded);
    else
        loaded = canvas.Load(boardPath);
    if (!loaded.ok())
        return loaded;
    // Pieces are copied in 32 bits whatever depth the board file has, so a
    // one-bit board still takes coloured pieces; its alpha channel, if any,
    // stays one (ARGB32), and so does the output file's.
    QImage& image = canvas.image();
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    DecodedPictures pictures;
    // Every name is opened beneath the image folder, so neither a ".." nor a
    // symbolic link can take it elsewhere; a folder that cannot be opened
    // leaves every square showing the board.
    FolderHandle images;
    (void)images.Open(appDir + "image/");
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            // Read afresh for every cell: the diagram shows the files as they
            // are now. A picture that cannot be read stays empty and copies
            // nothing, so the board shows through; that is never reported.
            const std::string& name = CellName(board, column, row);
            if (PiecePicturePath(appDir, name).empty())
                continue;
            const Picture piece = cache ? cache->Load(images, name) : pictures.Load(images, name);
            piece.CopyTo(canvas, kDiagramOriginX + kDiagramStep * column, kDiagramOriginY + kDiagramStep * row);
        }
    }
    diagram = std::move(image);
    return {};
}
