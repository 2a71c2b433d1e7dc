// Fuzzes the picture path of a diagram: the input is split at the part
// marker into board.png and one piece picture, both written into a scratch
// application folder. Composing must either fail with its one status or give
// a picture the size of the board; a finished diagram must encode to a PNG
// that decodes to the same pixels.
#include "board/BoardGrid.h"
#include "diagram/Composer.h"
#include "diagram/PngEncoder.h"
#include "picture/Picture.h"
#include "fuzz/FuzzSupport.h"

#include <QImage>

namespace {

// The piece in the first and the last cell (the last one is clipped on any
// board smaller than the full diagram), a name that is missing in between,
// and the rest blank.
BoardGrid MakeBoard()
{
    BoardGrid board;
    ResetBoard(board);
    board[0][0] = "piece.png";
    board[4][4] = "missing.png";
    board[8][8] = "piece.png";
    return board;
}

// Pixel by pixel, as 32-bit colours: QImage's own comparison also looks at
// properties (such as the colour space) that the file may carry differently.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const BoardGrid board = MakeBoard();
    const std::vector<std::string> parts = SplitParts(data, size, 2);
    const std::string& dir = ScratchAppDir();
    PutFile(dir + "board.png", parts[0]);
    PutFile(dir + "image/piece.png", parts.size() > 1 ? parts[1] : std::string());

    const Composition result = ComposeDiagram(dir, board);
    if (result.status != 0) {
        Check(result.status == kBoardLoadFailed, "composition fails only for the board");
        return 0;
    }
    Picture boardPicture;
    Check(boardPicture.LoadFromBytes(parts[0]) == 0, "a board that composed also loads");
    Check(result.image.size() == boardPicture.image().size(), "the diagram has the board's size");
    Check(result.image.format() == QImage::Format_ARGB32 || result.image.format() == QImage::Format_RGB32,
          "the diagram is 32-bit");

    // Encoding is only checked on small diagrams, so the fuzzer's time goes
    // into the decoders rather than into deflating large pictures.
    if (static_cast<qint64>(result.image.width()) * result.image.height() <= 128 * 128) {
        const QByteArray png = EncodePng(result.image);
        Check(!png.isEmpty(), "a diagram encodes");
        QImage decoded;
        Check(decoded.loadFromData(png, "png"), "the encoded diagram decodes");
        Check(SamePixels(decoded, result.image), "the PNG holds the diagram's pixels");
    }
    return 0;
}
