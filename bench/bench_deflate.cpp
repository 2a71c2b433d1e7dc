// Zelvanto — what the PNG encoder's choices buy: for each picture given,
// the size and time of its rows unfiltered and with libpng's adaptive filter
// rule, compressed by zlib and by libdeflate at several levels.
//
//   bench_deflate PICTURE.png...
//
// The pictures are decoded and their rows laid out as PNG stores them (8-bit
// RGB or RGBA); sizes are of the zlib stream alone, without chunk framing.
// Times are medians of repeated runs on this machine.
#include <QCoreApplication>
#include <QImage>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

size_t Zlib(const std::vector<uint8_t>& data, int level)
{
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_deflate PICTURE.png...\n");
        return 2;
    }
    for (int k = 1; k < argc; ++k) {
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
