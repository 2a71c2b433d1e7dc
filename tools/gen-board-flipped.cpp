// Makes the board seen from 後手's side out of the bundled board.png: the
// same board with its file numbers and rank numbers in the other order,
// each glyph taken from board.png's own pixels, so that the two always
// match in font and colour.
//
//   gen-board-flipped res/board.png res/board-flipped.png
//
// The output is committed under res/. Geometry (tools/gen-resources.cpp
// draws board.png so): each file number is centred in the 11 x 9 box above
// its column, at (3 + 12*col, 0); each rank number in the 10 x 11 box right
// of its row, at (112, 11 + 12*row). The boxes touch no grid line, so
// moving their contents changes nothing else.

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdio>

namespace {

constexpr int kSquare = 12;
constexpr int kOriginX = 2;
constexpr int kOriginY = 10;
constexpr int kBoardW = 122;
constexpr int kBoardH = 120;

QRect fileBox(int column) { return QRect(kOriginX + kSquare * column + 1, 0, kSquare - 1, kOriginY - 1); }

QRect rankBox(int row)
{
    const int left = kOriginX + 9 * kSquare + 2;
    return QRect(left, kOriginY + kSquare * row + 1, kBoardW - left, kSquare - 1);
}

void copyBox(const QImage& from, const QRect& source, QImage& to, const QRect& target)
{
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            to.setPixel(target.x() + x, target.y() + y, from.pixel(source.x() + x, source.y() + y));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen-board-flipped BOARD.png OUT.png\n");
        return 2;
    }
    const QImage board(QString::fromLocal8Bit(argv[1]));
    if (board.isNull() || board.width() != kBoardW || board.height() != kBoardH) {
        std::fprintf(stderr, "gen-board-flipped: %s is not the bundled %d x %d board\n", argv[1], kBoardW, kBoardH);
        return 1;
    }
    // A copy keeps the format and the resolution board.png was saved with.
    QImage flipped = board.copy();
    for (int i = 0; i < 9; ++i) {
        copyBox(board, fileBox(i), flipped, fileBox(8 - i));
        copyBox(board, rankBox(i), flipped, rankBox(8 - i));
    }
    if (!flipped.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "gen-board-flipped: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
