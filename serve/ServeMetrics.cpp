// Zelvanto — the server's counters, as Prometheus reads them.
#include "serve/ServeMetrics.h"

#include <algorithm>
#include <cstdio>

namespace zelvanto {

// Records one answered request in three independent relaxed counters: by status, by latency
// bucket, and into the running latency sum.
void ServeMetrics::count(int status, double seconds)
{
    // Only statuses 0 to 599 get a per-status count. Any other status is still counted in the
    // latency histogram below.
    if (status >= 0 && status < static_cast<int>(m_byStatus.size()))
        m_byStatus[static_cast<std::size_t>(status)].fetch_add(1, std::memory_order_relaxed);
    // lower_bound finds the first bound not below seconds, so a value equal to a bound falls in
    // that bucket. For example, 0.003 gives index 3 (0.005), 0.01 gives index 4 (0.01), and
    // anything over 2.5 gives index 12, the +Inf slot.
    const auto bucket = std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin();
    m_latency[static_cast<std::size_t>(bucket)].fetch_add(1, std::memory_order_relaxed);
    // Negative durations add 0, and the rest are truncated to whole microseconds, so the reported
    // sum can run slightly under the true total.
    m_latencyMicros.fetch_add(static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e6), std::memory_order_relaxed);
}

// The gauges come from the caller at the moment of the call. The counters are each loaded
// separately, so they are not one snapshot while requests are still being counted.
std::string ServeMetrics::text(std::size_t waiting, std::size_t drawing, std::size_t cacheBytes,
                               std::size_t cacheEntries) const
{
    std::string out;
    const auto line = [&out](const char* format, auto... values) {
        // snprintf cuts any formatted line past 159 bytes. That would drop its newline and break
        // the format.
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, format, values...);
        out += buffer;
    };
    const auto load = [](const std::atomic<std::uint64_t>& value) {
        return static_cast<unsigned long long>(value.load(std::memory_order_relaxed));
    };
    out += "# HELP zelvanto_requests_total Requests answered, by status.\n"
           "# TYPE zelvanto_requests_total counter\n";
    // A status with no requests writes no series at all.
    for (std::size_t status = 0; status < m_byStatus.size(); ++status)
        if (const unsigned long long n = load(m_byStatus[status]))
            line("zelvanto_requests_total{code=\"%zu\"} %llu\n", status, n);
    out += "# HELP zelvanto_request_duration_seconds Time from a request read to its answer written.\n"
           "# TYPE zelvanto_request_duration_seconds histogram\n";
    unsigned long long cumulative = 0;
    // Prometheus buckets are cumulative while m_latency keeps each bucket alone. So counts of 2, 3
    // and 1 are written as 2, 5 and 6.
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += load(m_latency[i]);
        line("zelvanto_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[i], cumulative);
    }
    // Adding the +Inf slot makes the total of every request, which is also the histogram's count.
    cumulative += load(m_latency.back());
    line("zelvanto_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n", cumulative);
    line("zelvanto_request_duration_seconds_sum %.6f\n", double(load(m_latencyMicros)) / 1e6);
    line("zelvanto_request_duration_seconds_count %llu\n", cumulative);
    out += "# HELP zelvanto_cache_hits_total Diagrams answered from the cache.\n"
           "# TYPE zelvanto_cache_hits_total counter\n";
    line("zelvanto_cache_hits_total %llu\n", load(m_hits));
    out += "# HELP zelvanto_cache_misses_total Diagrams that had to be drawn.\n"
           "# TYPE zelvanto_cache_misses_total counter\n";
    line("zelvanto_cache_misses_total %llu\n", load(m_misses));
    out += "# HELP zelvanto_rejected_total Requests answered 503: the queue full, or the wait over budget.\n"
           "# TYPE zelvanto_rejected_total counter\n";
    line("zelvanto_rejected_total %llu\n", load(m_rejected));
    out += "# HELP zelvanto_requests_waiting Requests queued for a drawing thread.\n"
           "# TYPE zelvanto_requests_waiting gauge\n";
    line("zelvanto_requests_waiting %zu\n", waiting);
    out += "# HELP zelvanto_requests_drawing Requests being drawn.\n"
           "# TYPE zelvanto_requests_drawing gauge\n";
    line("zelvanto_requests_drawing %zu\n", drawing);
    out += "# HELP zelvanto_cache_bytes Bytes the answer cache holds.\n"
           "# TYPE zelvanto_cache_bytes gauge\n";
    line("zelvanto_cache_bytes %zu\n", cacheBytes);
    out += "# HELP zelvanto_cache_entries Answers the cache holds.\n"
           "# TYPE zelvanto_cache_entries gauge\n";
    line("zelvanto_cache_entries %zu\n", cacheEntries);
    return out;
}

} // namespace zelvanto
