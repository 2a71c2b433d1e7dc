// Zelvanto — what the PNG encoder's choices buy: for each picture given,
// the size and time of its rows unfiltered and with libpng's adaptive filter
// rule, compressed by zlib and by libdeflate at several levels.
//
//   bench_deflate PICTURE.png...
//   bench_deflate --stored PICTURE.png...
//
// The pictures are decoded and their rows laid out as PNG stores them (8-bit
// RGB or RGBA); sizes are of the zlib stream alone, without chunk framing.
// Times are medians of repeated runs on this machine.
//
// With --stored, the bytes compressed are the ones the file itself holds:
// its IDAT inflated, filter bytes, palette indices and packed samples as
// the encoder made them. That is what tells what a level costs on the
// encoder's own rows (an enlarged diagram's repeated rows among them), and
// what each level and zlib's RLE strategy cost a byte read.
#include <QCoreApplication>
#include <QImage>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The rows led by their filter type: 0 on every row, or each row's filter
// with the smallest sum of its bytes read as signed (libpng's rule).
std::vector<uint8_t> Filtered(const std::vector<uint8_t>& raw, size_t rowBytes, int height, size_t bpp, bool adaptive)
{
    std::vector<uint8_t> out;
    out.reserve((rowBytes + 1) * size_t(height));
    std::vector<uint8_t> zero(rowBytes, 0), candidate[5];
    for (auto& c : candidate)
        c.resize(rowBytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &raw[size_t(y) * rowBytes];
        const uint8_t* up = y ? row - rowBytes : zero.data();
        long sums[5] = {};
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            const uint8_t v[5] = {row[i], uint8_t(row[i] - a), uint8_t(row[i] - b), uint8_t(row[i] - ((a + b) >> 1)),
                                  uint8_t(row[i] - Paeth(a, b, c))};
            for (int f = 0; f < 5; ++f) {
                candidate[f][i] = v[f];
                sums[f] += std::abs(int8_t(v[f]));
            }
        }
        const int best = adaptive ? int(std::min_element(sums, sums + 5) - sums) : 0;
        out.push_back(uint8_t(best));
        out.insert(out.end(), candidate[best].begin(), candidate[best].end());
    }
    return out;
}

size_t Zlib(const std::vector<uint8_t>& data, int level, int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, 15, 8, strategy);
    std::vector<uint8_t> out(deflateBound(&s, uLong(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    const size_t n = s.total_out;
    deflateEnd(&s);
    return n;
}

size_t Libdeflate(const std::vector<uint8_t>& data, int level)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c, data.size()));
    const size_t n = libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    return n;
}

uint32_t BigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The rows a PNG file holds, as its encoder filtered them: its IDAT chunks
// joined and inflated. Empty when the file is not a whole, plain PNG.
std::vector<uint8_t> StoredRows(const char* path, size_t& compressed)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), {}};
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (png.size() < 8 + 25 || std::memcmp(png.data(), kSignature, 8) != 0)
        return {};
    std::vector<uint8_t> idat;
    uint64_t width = 0, height = 0, bits = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = BigEndian(&png[at]);
        if (length > png.size() - at - 12)
            return {};
        const uint8_t* type = &png[at + 4];
        const uint8_t* data = &png[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            width = BigEndian(data);
            height = BigEndian(data + 4);
            bits = data[9] <= 6 ? uint64_t(data[8]) * uint64_t(kChannels[data[9]]) : 0;
            if (data[12] != 0)
                return {}; // interlaced: the rows are not laid out one after another
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.insert(idat.end(), data, data + length);
        }
        at += 12 + length;
    }
    const uint64_t expected = height * ((width * bits + 7) / 8 + 1);
    if (bits == 0 || expected == 0 || expected > (uint64_t(1) << 31))
        return {};
    std::vector<uint8_t> rows(expected);
    uLongf size = uLongf(expected);
    if (uncompress(rows.data(), &size, idat.data(), uLong(idat.size())) != Z_OK || size != expected)
        return {};
    compressed = idat.size();
    return rows;
}

// The median time of fn in milliseconds, and what it last returned.
double Median(const std::function<size_t()>& fn, int runs, size_t& result)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        result = fn();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool stored = argc > 1 && std::strcmp(argv[1], "--stored") == 0;
    if (argc < 2 + int(stored)) {
        std::fprintf(stderr, "usage: bench_deflate [--stored] PICTURE.png...\n");
        return 2;
    }
    for (int k = 1 + int(stored); k < argc && stored; ++k) {
        size_t written = 0;
        const std::vector<uint8_t> rows = StoredRows(argv[k], written);
        if (rows.empty()) {
            std::fprintf(stderr, "bench_deflate: %s: not a whole, non-interlaced PNG\n", argv[k]);
            return 1;
        }
        const int runs = rows.size() > 1000000 ? 5 : 31;
        std::printf("%s: %zu bytes of stored rows, %zu in its IDAT\n", argv[k], rows.size(), written);
        std::printf("  %-13s %10s %10s %12s\n", "deflate", "bytes", "ms", "ns a byte");
        const auto line = [&](const char* name, const std::function<size_t()>& fn) {
            size_t n = 0;
            const double ms = Median(fn, runs, n);
            std::printf("  %-13s %10zu %10.3f %12.2f\n", name, n, ms, ms * 1e6 / double(rows.size()));
        };
        for (const int level : {1, 6, 9}) {
            const std::string name = "zlib " + std::to_string(level);
            line(name.c_str(), [&] { return Zlib(rows, level); });
        }
        line("zlib RLE", [&] { return Zlib(rows, 9, Z_RLE); });
        for (const int level : {1, 4, 6, 7, 8, 9, 10}) {
            const std::string name = "libdeflate " + std::to_string(level);
            line(name.c_str(), [&] { return Libdeflate(rows, level); });
        }
    }
    for (int k = 1; k < argc && !stored; ++k) {
        QImage image(QString::fromLocal8Bit(argv[k]));
        if (image.isNull()) {
            std::fprintf(stderr, "bench_deflate: %s: not a picture\n", argv[k]);
            return 1;
        }
        const bool alpha = image.hasAlphaChannel();
        image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        const size_t bpp = alpha ? 4 : 3, rowBytes = size_t(image.width()) * bpp;
        std::vector<uint8_t> raw;
        for (int y = 0; y < image.height(); ++y)
            raw.insert(raw.end(), image.constScanLine(y), image.constScanLine(y) + rowBytes);
        const int runs = raw.size() > 1000000 ? 3 : 31;
        std::printf("%s: %d x %d %s, %zu bytes of rows\n", argv[k], image.width(), image.height(),
                    alpha ? "RGBA" : "RGB", raw.size());
        std::printf("  %-9s %-13s %10s %10s\n", "filter", "deflate", "bytes", "ms");
        for (const bool adaptive : {false, true}) {
            const auto rows = Filtered(raw, rowBytes, image.height(), bpp, adaptive);
            for (const int level : {1, 6, 9}) {
                size_t n = 0;
                const double ms = Median([&] { return Zlib(rows, level); }, runs, n);
                std::printf("  %-9s zlib %-8d %10zu %10.3f\n", adaptive ? "adaptive" : "none", level, n, ms);
            }
            for (const int level : {1, 4, 6, 8, 9}) {
                size_t n = 0;
                const double ms = Median([&] { return Libdeflate(rows, level); }, runs, n);
                std::printf("  %-9s libdeflate %-2d %10zu %10.3f\n", adaptive ? "adaptive" : "none", level, n, ms);
            }
        }
    }
    return 0;
}
