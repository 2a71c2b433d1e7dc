// Zelvanto — what the server has done, counted without a lock, and written
// in the Prometheus text format for GET /metrics.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvanto {

class ServeMetrics {
public:
    // One answered request: its status and how long it took.
    void count(int status, double seconds);
    void hit() { m_hits.fetch_add(1, std::memory_order_relaxed); }
    void miss() { m_misses.fetch_add(1, std::memory_order_relaxed); }
    void rejected() { m_rejected.fetch_add(1, std::memory_order_relaxed); }

    // The text, with the gauges read now beside the counters.
    std::string text(std::size_t waiting, std::size_t drawing, std::size_t cacheBytes, std::size_t cacheEntries) const;

    // The histogram's upper bounds, in seconds, +Inf aside.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    2.5};

private:
    std::array<std::atomic<std::uint64_t>, 600> m_byStatus{};
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> m_latency{}; // each bucket alone; the last is +Inf
    std::atomic<std::uint64_t> m_latencyMicros{0};
    std::atomic<std::uint64_t> m_hits{0};
    std::atomic<std::uint64_t> m_misses{0};
    std::atomic<std::uint64_t> m_rejected{0};
};

} // namespace zelvanto
