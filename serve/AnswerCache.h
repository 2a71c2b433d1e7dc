// Zelvanto — the server's encoded answers, kept within a byte budget so that
// a link asked for again is answered without drawing. The least recently
// used answers go first.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zelvanto {

class AnswerCache {
public:
    explicit AnswerCache(std::size_t budgetBytes);
    AnswerCache(const AnswerCache&) = delete;
    AnswerCache& operator=(const AnswerCache&) = delete;

    // The bytes kept for key, or nothing. Any thread.
    std::shared_ptr<const std::string> find(const std::string& key);
    // Keeps bytes for key, leaving out the least recently used answers until
    // the whole fits; an answer larger than the whole budget is not kept.
    void insert(const std::string& key, std::shared_ptr<const std::string> bytes);

    std::size_t heldBytes() const;
    std::size_t size() const;

private:
    struct Entry {
        std::shared_ptr<const std::string> bytes;
        std::list<std::string>::iterator use;
    };
    static std::size_t cost(const std::string& key, const std::string& bytes);

    const std::size_t m_budget;
    mutable std::mutex m_mutex;
    std::list<std::string> m_recent; // most recent first
    std::unordered_map<std::string, Entry> m_entries;
    std::size_t m_held = 0;
};

} // namespace zelvanto
