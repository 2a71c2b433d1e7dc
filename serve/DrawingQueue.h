// Zelvanto — the server's drawing threads: a fixed number of them, and a
// bounded queue of requests waiting for one, so that a burst is answered
// "come back later" at once rather than held in memory without end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvanto {

class DrawingQueue {
public:
    // How one request to draw ended.
    enum class Outcome {
        Done, // the job ran
        Full, // the queue was full: the job was not queued
        Waited, // the job waited longer than the budget for a thread, and did not run
    };

    // threads drawing threads (at least one), at most capacity jobs waiting,
    // each for at most waitBudget. With held, each thread reads a byte from
    // standard input before each job: a test holds the drawing there to
    // fill the queue without depending on how fast anything runs.
    DrawingQueue(unsigned threads, std::size_t capacity, std::chrono::milliseconds waitBudget, bool held = false);
    ~DrawingQueue(); // runs the jobs already queued, then joins
    DrawingQueue(const DrawingQueue&) = delete;
    DrawingQueue& operator=(const DrawingQueue&) = delete;

    // Runs job on a drawing thread and waits for it to end. The job must not
    // throw.
    Outcome run(const std::function<void()>& job);

    std::size_t waiting() const; // jobs queued, not yet started
    std::size_t drawing() const; // jobs running now

private:
    // A job as it waits, on the stack of the thread that waits for it.
    struct Item {
        const std::function<void()>* job = nullptr;
        std::chrono::steady_clock::time_point queued;
        // Whether every thread was taken when it came: only such a job
        // waits for one, and only it can wait too long.
        bool behind = false;
        bool finished = false;
        Outcome outcome = Outcome::Done;
        // Its own, so that a job's end wakes its one waiter rather than
        // every request in the queue.
        std::condition_variable done;
    };
    void work();

    const std::size_t m_capacity;
    const std::chrono::milliseconds m_waitBudget;
    const bool m_held;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready; // a job was queued, or the queue stops
    std::deque<Item*> m_items;
    std::size_t m_drawing = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace zelvanto
