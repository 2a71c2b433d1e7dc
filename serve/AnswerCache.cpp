// Zelvanto — the server's encoded answers, within a byte budget.
#include "serve/AnswerCache.h"

namespace zelvanto {

AnswerCache::AnswerCache(std::size_t budgetBytes)
    : m_budget(budgetBytes)
{
}

std::size_t AnswerCache::cost(const std::string& key, const std::string& bytes)
{
    // The key is kept twice (map and list) beside the bytes, and each
    // entry costs its nodes: counted, so that the budget is what is held.
    return bytes.size() + 2 * key.size() + 128;
}

std::shared_ptr<const std::string> AnswerCache::find(const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    m_recent.splice(m_recent.begin(), m_recent, it->second.use);
    return it->second.bytes;
}

void AnswerCache::insert(const std::string& key, std::shared_ptr<const std::string> bytes)
{
    const std::size_t needed = cost(key, *bytes);
    if (needed > m_budget)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_entries.count(key))
        return; // drawn twice at once: the same bytes
    while (m_held + needed > m_budget && !m_recent.empty()) {
        const auto last = m_entries.find(m_recent.back());
        m_held -= cost(last->first, *last->second.bytes);
        m_entries.erase(last);
        m_recent.pop_back();
    }
    m_recent.push_front(key);
    m_entries.emplace(key, Entry{std::move(bytes), m_recent.begin()});
    m_held += needed;
}

std::size_t AnswerCache::heldBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t AnswerCache::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace zelvanto
