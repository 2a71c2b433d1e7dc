// Zelvanto — the server's drawing threads and their bounded queue.
#include "serve/DrawingQueue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvanto {

DrawingQueue::DrawingQueue(unsigned threads, std::size_t capacity, std::chrono::milliseconds waitBudget, bool held)
    : m_capacity(capacity)
    , m_waitBudget(waitBudget)
    , m_held(held)
{
    threads = std::max(1u, threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

DrawingQueue::~DrawingQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

DrawingQueue::Outcome DrawingQueue::run(const std::function<void()>& job)
{
    Item item;
    item.job = &job;
    item.queued = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    if (m_items.size() >= m_capacity)
        return Outcome::Full;
    item.behind = m_items.size() + m_drawing >= m_threads.size();
    m_items.push_back(&item);
    m_ready.notify_one();
    item.done.wait(lock, [&item] { return item.finished; });
    return item.outcome;
}

std::size_t DrawingQueue::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_items.size();
}

std::size_t DrawingQueue::drawing() const
{
    const std::lock_guard lock(m_mutex);
    return m_drawing;
}

void DrawingQueue::work()
{
    bool holding = m_held;
    for (;;) {
        Item* item = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty())
                return; // stopping, and nothing left to do
            item = m_items.front();
            m_items.pop_front();
            ++m_drawing;
        }
        // A request that waited past its budget has likely been given up by
        // its client; drawing it would only lengthen the wait of the next.
        const bool late = item->behind && std::chrono::steady_clock::now() - item->queued > m_waitBudget;
        if (!late) {
            if (holding) {
                char byte;
                ssize_t got;
                while ((got = ::read(STDIN_FILENO, &byte, 1)) < 0 && errno == EINTR) { }
                holding = got == 1; // standard input closed: no more holding
            }
            (*item->job)();
        }
        // Told under the lock: the waiter, and the item on its stack, go
        // only once the lock is let go.
        const std::lock_guard lock(m_mutex);
        --m_drawing;
        item->outcome = late ? Outcome::Waited : Outcome::Done;
        item->finished = true;
        item->done.notify_one();
    }
}

} // namespace zelvanto
