// Zelvanto — draws the reference piece sets the renderer is measured on.
//
//   bench_make_sets <names-folder> <out-folder>
//
// The bundled set has few colours and tiny pictures, which favours a fast
// palette path in the encoder; real sets are anti-aliased, carry alpha, or
// are large. This draws four such sets into <out-folder>, each a folder with
// board.png and image/ holding one picture under every file name found in
// <names-folder> (the bundled image/ folder, so the example positions work
// on every set unchanged):
//
//   truecolour  116 x 124 board, gradient and grain, rounded corners with soft
//               alpha; 12 x 12 anti-aliased pieces, RGBA with soft edges.
//   gif         the same drawings stored as GIF (a 256-colour palette, one
//               transparent index on the pieces, an opaque board). The bytes
//               are GIF under the names the program looks for (board.png,
//               ▲歩.PNG ...): pictures are recognised by their content, and
//               a set converted to GIF without renaming looks exactly so.
//   large       1000 x 1100 board, 80 x 80 pieces, true colour with alpha.
//               Pieces still go to the 12-pixel grid, so they overlap.
//   flat        116 x 124 board and 12 x 12 pieces of flat blocks, every
//               block its own colour (about 690 colours in the opening
//               diagram), no alpha: too many colours for a palette.
//
// Everything is drawn from fixed seeds and fixed geometry without fonts, so
// two runs (and two machines with the same Qt) give the same bytes.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// 96 dpi, set explicitly: otherwise the pHYs chunk would follow the
// platform's idea of the screen and the files would differ between machines.
constexpr int kDotsPerMeter = 3780;

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "bench_make_sets: %s\n", qPrintable(what));
    std::exit(1);
}

// What a file name says about the piece it shows: its side (▲ moves up the
// board, △ down), whether it is promoted, and which of the kinds it is.
struct PieceName {
    bool blank = false;
    bool gote = false;
    bool promoted = false;
    int kind = 0; // a small number per distinct name, side aside
};

PieceName ParseName(const QString& fileName, QStringList& kinds)
{
    PieceName piece;
    QString stem = fileName.section('.', 0, 0);
    if (!stem.startsWith(QChar(0x25B2)) && !stem.startsWith(QChar(0x25B3))) {
        piece.blank = true;
        return piece;
    }
    piece.gote = stem.startsWith(QChar(0x25B3));
    stem = stem.mid(1);
    // 成桂, 成銀, 成香, と, 馬, 龍: the promoted pieces are drawn in red.
    static const QString promotedMarks = QStringLiteral("成と馬龍");
    piece.promoted = promotedMarks.contains(stem.front());
    if (!kinds.contains(stem))
        kinds.append(stem);
    piece.kind = static_cast<int>(kinds.indexOf(stem));
    return piece;
}

// The classic five-sided piece, in a 12-unit square, pointing up.
QPainterPath PieceOutline()
{
    QPainterPath path;
    path.addPolygon(QPolygonF({{6.0, 0.7}, {10.1, 2.3}, {11.3, 11.4}, {0.7, 11.4}, {1.9, 2.3}, {6.0, 0.7}}));
    return path;
}

// An anti-aliased piece picture of side `size`: wood-coloured body with a
// gradient, a dark rim, and a few strokes standing for the character, which
// differ from kind to kind. Outside the outline it is transparent, with the
// soft partial alpha anti-aliasing leaves along the edge.
QImage DrawPiece(const PieceName& piece, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (piece.blank)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double scale = size / 12.0;
    painter.scale(scale, scale);
    if (piece.gote) {
        painter.translate(12, 12);
        painter.rotate(180);
    }
    QLinearGradient body(0, 0, 12, 12);
    body.setColorAt(0, QColor(0xFA, 0xE3, 0xB0));
    body.setColorAt(1, QColor(0xD8, 0xA8, 0x60));
    painter.setBrush(body);
    painter.setPen(QPen(QColor(0x5A, 0x3A, 0x1A), 0.7));
    painter.drawPath(PieceOutline());

    std::mt19937 random(1000u + static_cast<unsigned>(piece.kind));
    const QColor ink = piece.promoted ? QColor(0xC0, 0x18, 0x10) : QColor(0x10, 0x08, 0x04);
    painter.setPen(QPen(ink, 0.95, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const auto coordinate = [&](double low, double high) {
        return low + (high - low) * static_cast<double>(random() % 1000) / 999.0;
    };
    const int strokes = 3 + static_cast<int>(random() % 3);
    for (int s = 0; s < strokes; ++s) {
        QPainterPath stroke;
        stroke.moveTo(coordinate(3.2, 8.8), coordinate(3.4, 9.8));
        stroke.quadTo(coordinate(3.2, 8.8), coordinate(3.4, 9.8), coordinate(3.2, 8.8), coordinate(3.4, 9.8));
        painter.drawPath(stroke);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The blank square: a patch of the board's wood with its own grid lines on
// the top and left edges (the board closes the grid on the right and at the
// bottom), opaque.
QImage DrawBlank(int size, unsigned seed)
{
    QImage image(size, size, QImage::Format_ARGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int grain = static_cast<int>(random() % 9) - 4;
            image.setPixel(x, y, qRgb(0xEE + grain, 0xCF + grain, 0x96 + grain / 2));
        }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double scale = size / 12.0;
    painter.scale(scale, scale);
    painter.setPen(QPen(QColor(0x3A, 0x28, 0x14), 0.8));
    painter.drawLine(QPointF(0.4, 0), QPointF(0.4, 12));
    painter.drawLine(QPointF(0, 0.4), QPointF(12, 0.4));
    painter.end();
    return image;
}

// A wooden board of any size: rounded corners with a soft edge (alpha), a
// diagonal gradient, a per-pixel grain and a 9 x 9 grid whose pitch is 12
// pixels from (2, 10), where the pieces go.
QImage DrawBoard(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient wood(0, 0, width, height);
    wood.setColorAt(0, QColor(0xF6, 0xDA, 0x9C));
    wood.setColorAt(0.5, QColor(0xE8, 0xC2, 0x7E));
    wood.setColorAt(1, QColor(0xD2, 0xA4, 0x5E));
    painter.setBrush(wood);
    painter.setPen(Qt::NoPen);
    const double radius = std::max(3.0, std::min(width, height) / 24.0);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), radius, radius);
    painter.setPen(QPen(QColor(0x3A, 0x28, 0x14), 1.0));
    for (int i = 0; i <= 9; ++i) {
        painter.drawLine(QPointF(2 + 12 * i + 0.5, 10), QPointF(2 + 12 * i + 0.5, 118));
        painter.drawLine(QPointF(2, 10 + 12 * i + 0.5), QPointF(110, 10 + 12 * i + 0.5));
    }
    painter.end();
    image.convertTo(QImage::Format_ARGB32);
    // The grain: a small, different shift of every opaque pixel, so that the
    // board has thousands of colours as a photograph of wood would.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random() % 13) - 6;
            const QRgb p = line[x];
            if (qAlpha(p) == 0)
                continue;
            const auto shift = [grain](int c) { return std::clamp(c + grain, 0, 255); };
            line[x] = qRgba(shift(qRed(p)), shift(qGreen(p)), shift(qBlue(p) + grain / 2), qAlpha(p));
        }
    }
    return image;
}

void Save(QImage image, const QString& path)
{
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    if (!image.save(path, "PNG"))
        Fail("cannot write " + path);
}

void SaveBytes(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Fail("cannot write " + path);
}

// --- GIF ---------------------------------------------------------------------
// Qt reads GIF but does not write it, so the few dozen lines it takes are
// here: a global palette of 256 entries and one LZW-compressed frame.

class LzwBits {
public:
    explicit LzwBits(QByteArray& out)
        : m_out(out)
    {
    }
    void Put(int code, int bits)
    {
        m_accumulator |= static_cast<uint32_t>(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            Byte(static_cast<char>(m_accumulator & 0xff));
            m_accumulator >>= 8;
            m_count -= 8;
        }
    }
    void Finish()
    {
        if (m_count > 0)
            Byte(static_cast<char>(m_accumulator & 0xff));
        if (!m_block.isEmpty())
            Flush();
        m_out.append('\0'); // block terminator
    }

private:
    void Byte(char byte)
    {
        m_block.append(byte);
        if (m_block.size() == 255)
            Flush();
    }
    void Flush()
    {
        m_out.append(static_cast<char>(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }
    QByteArray& m_out;
    QByteArray m_block;
    uint32_t m_accumulator = 0;
    int m_count = 0;
};

// LZW as GIF decoders expect it: minimum code size 8, the code width grows
// when the next free code needs another bit, and a clear code restarts the
// table once it holds 4096 entries.
void AppendLzw(QByteArray& out, const std::vector<uint8_t>& indices)
{
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    out.append(static_cast<char>(8));
    LzwBits bits(out);
    std::unordered_map<uint32_t, int> table;
    int width = 9;
    int next = kEnd + 1;
    bits.Put(kClear, width);
    int prefix = indices.front();
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint32_t key = static_cast<uint32_t>(prefix) << 8 | indices[i];
        if (const auto it = table.find(key); it != table.end()) {
            prefix = it->second;
            continue;
        }
        bits.Put(prefix, width);
        if (next < 4096) {
            if (next >= (1 << width) && width < 12)
                ++width;
            table.emplace(key, next++);
        } else {
            bits.Put(kClear, width);
            table.clear();
            width = 9;
            next = kEnd + 1;
        }
        prefix = indices[i];
    }
    bits.Put(prefix, width);
    if (next >= (1 << width) && width < 12)
        ++width;
    bits.Put(kEnd, width);
    bits.Finish();
}

// One frame with a 256-entry palette; `transparent` is the index shown as
// transparent, or -1 for none.
QByteArray EncodeGif(int width, int height, const std::vector<QRgb>& palette, const std::vector<uint8_t>& indices,
                     int transparent)
{
    QByteArray out("GIF89a");
    const auto word = [&out](int value) {
        out.append(static_cast<char>(value & 0xff));
        out.append(static_cast<char>(value >> 8 & 0xff));
    };
    word(width);
    word(height);
    out.append(static_cast<char>(0xF7)); // global palette of 2^(7+1) entries, 8 bits a channel
    out.append('\0'); // background index
    out.append('\0'); // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (transparent >= 0) {
        out.append("\x21\xF9\x04", 3); // graphic control extension
        out.append(static_cast<char>(0x01)); // no disposal, transparent index given
        word(0); // no delay
        out.append(static_cast<char>(transparent));
        out.append('\0');
    }
    out.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    out.append('\0'); // no local palette, not interlaced
    AppendLzw(out, indices);
    out.append(';');
    return out;
}

// A piece as a GIF: pixels at least half opaque keep their colour, the rest
// become the transparent index. A 12 x 12 piece has at most 144 colours, so
// the palette is exact. The transparent entry's colour is the blank
// square's wood: it is what shows where a program ignores transparency.
QByteArray PieceAsGif(const QImage& piece)
{
    std::vector<QRgb> palette{qRgb(0xEE, 0xCF, 0x96)};
    std::map<QRgb, uint8_t> index;
    std::vector<uint8_t> indices;
    bool anyTransparent = false;
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x) {
            const QRgb p = piece.pixel(x, y);
            if (qAlpha(p) < 128) {
                indices.push_back(0);
                anyTransparent = true;
                continue;
            }
            const QRgb colour = p | 0xff000000u;
            auto it = index.find(colour);
            if (it == index.end()) {
                if (palette.size() == 256)
                    Fail("a piece has more than 255 colours");
                it = index.emplace(colour, static_cast<uint8_t>(palette.size())).first;
                palette.push_back(colour);
            }
            indices.push_back(it->second);
        }
    return EncodeGif(piece.width(), piece.height(), palette, indices, anyTransparent ? 0 : -1);
}

// The board as a GIF: flattened onto a plain background (GIF has no partial
// alpha, and the board stays opaque), then reduced to its 256 most frequent
// colours at 5 bits a channel, every pixel taking the nearest of them.
QByteArray BoardAsGif(const QImage& board)
{
    QImage flat(board.size(), QImage::Format_RGB32);
    flat.fill(QColor(0xFF, 0xFF, 0xFF));
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, board);
    }
    std::map<uint32_t, int> counts;
    const auto bucket = [](QRgb p) {
        return static_cast<uint32_t>((qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3));
    };
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            ++counts[bucket(flat.pixel(x, y))];
    std::vector<std::pair<int, uint32_t>> byCount;
    for (const auto& [key, count] : counts)
        byCount.emplace_back(-count, key); // most frequent first, ties by colour
    std::sort(byCount.begin(), byCount.end());
    std::vector<QRgb> palette;
    for (size_t i = 0; i < byCount.size() && i < 256; ++i) {
        const uint32_t k = byCount[i].second;
        palette.push_back(qRgb(static_cast<int>(k >> 10 & 31) << 3 | 4, static_cast<int>(k >> 5 & 31) << 3 | 4,
                               static_cast<int>(k & 31) << 3 | 4));
    }
    std::vector<uint8_t> indices;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x) {
            const QRgb p = flat.pixel(x, y);
            int best = 0;
            int bestDistance = 1 << 30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const QRgb q = palette[i];
                const int dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(i);
                }
            }
            indices.push_back(static_cast<uint8_t>(best));
        }
    return EncodeGif(flat.width(), flat.height(), palette, indices, -1);
}

// --- flat colours ------------------------------------------------------------

// Distinct colours, one per call: a fixed odd multiplier walks all 2^24
// values before repeating, so no two blocks ever share a colour.
class DistinctColours {
public:
    QRgb Next()
    {
        const uint32_t v = (m_counter++ * 0x9E3779u + 0x5A5A5Au) & 0xFFFFFFu;
        return 0xFF000000u | v;
    }

private:
    uint32_t m_counter = 1;
};

// Blocks of `block` pixels, each its own colour.
QImage FlatBlocks(int width, int height, int block, DistinctColours& colours)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int by = 0; by < height; by += block)
        for (int bx = 0; bx < width; bx += block) {
            const QRgb c = colours.Next();
            for (int y = by; y < std::min(height, by + block); ++y)
                for (int x = bx; x < std::min(width, bx + block); ++x)
                    image.setPixel(x, y, c);
        }
    return image;
}

// A flat piece: a 6 x 6 mosaic of 2 x 2 blocks, each its own colour, but the
// four corner blocks share one, as a piece's background would.
QImage FlatPiece(DistinctColours& colours)
{
    QImage image = FlatBlocks(12, 12, 2, colours);
    const QRgb corner = image.pixel(0, 0);
    for (const QPoint at : {QPoint(10, 0), QPoint(0, 10), QPoint(10, 10)})
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                image.setPixel(at.x() + x, at.y() + y, corner);
    return image;
}

// --- the sets ----------------------------------------------------------------

QDir MakeSetFolder(const QDir& out, const QString& name)
{
    if (!out.mkpath(name + "/image"))
        Fail("cannot make " + out.filePath(name + "/image"));
    return QDir(out.filePath(name));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // painting on QImage needs no display
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_make_sets <names-folder> <out-folder>\n");
        return 2;
    }
    const QDir namesDir(QString::fromLocal8Bit(argv[1]));
    QStringList names = namesDir.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        Fail("no picture names in " + namesDir.path());
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(out.path()))
        Fail("cannot make " + out.path());

    QStringList kinds;
    std::vector<PieceName> pieces;
    for (const QString& name : names)
        pieces.push_back(ParseName(name, kinds));

    const QDir truecolour = MakeSetFolder(out, "truecolour");
    const QDir gif = MakeSetFolder(out, "gif");
    const QDir large = MakeSetFolder(out, "large");
    const QDir flat = MakeSetFolder(out, "flat");

    const QImage board = DrawBoard(116, 124, 7);
    Save(board, truecolour.filePath("board.png"));
    SaveBytes(BoardAsGif(board), gif.filePath("board.png"));
    Save(DrawBoard(1000, 1100, 11), large.filePath("board.png"));

    DistinctColours colours;
    Save(FlatBlocks(116, 124, 6, colours), flat.filePath("board.png"));

    for (size_t i = 0; i < pieces.size(); ++i) {
        const QString name = "image/" + names[static_cast<int>(i)];
        const PieceName& piece = pieces[i];
        const QImage small = piece.blank ? DrawBlank(12, 21) : DrawPiece(piece, 12);
        Save(small, truecolour.filePath(name));
        SaveBytes(PieceAsGif(small), gif.filePath(name));
        Save(piece.blank ? DrawBlank(80, 23) : DrawPiece(piece, 80), large.filePath(name));
        Save(FlatPiece(colours), flat.filePath(name));
    }
    return 0;
}
