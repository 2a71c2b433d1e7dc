// Zelvanto — decoded pictures kept for a run.
#include "picture/PictureCache.h"

#include "base/SafeFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

FileIdentity IdentityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    id.changedSeconds = st.st_ctim.tv_sec;
    id.changedNanoseconds = st.st_ctim.tv_nsec;
    return id;
}

// Reads the whole regular file at path, and what it was when read. The
// identity comes from the open file, so it describes exactly the bytes read,
// even when the name is given to another file meanwhile.
Result ReadWithIdentity(const std::string& path, size_t maxBytes, std::string& bytes, FileIdentity& identity)
{
    int fd = -1;
    struct stat st;
    if (Result opened = OpenRegularFile(path, fd, &st); !opened.ok())
        return opened;
    Result status;
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        status = Result::Failure(Result::Code::TooLarge, path);
    while (status.ok()) {
        const ssize_t n = ReadMore(fd, bytes);
        if (n < 0)
            status = Result::SystemError(errno, path);
        else if (n == 0)
            break;
        else if (bytes.size() > maxBytes)
            status = Result::Failure(Result::Code::TooLarge, path); // the file grew while we read it
    }
    ::close(fd);
    identity = IdentityOf(st);
    return status;
}

} // namespace

PictureCache::PictureCache(size_t budgetBytes)
    : m_budget(budgetBytes)
{
}

Picture PictureCache::Load(const std::string& path, Result* result, const PictureLimits& limits)
{
    const auto report = [&](Result value) {
        if (result)
            *result = std::move(value);
    };
    Picture picture;
    try {
        // The name is looked up on every use: a file changed since it was
        // decoded has another identity, and is read again.
        struct stat st;
        if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            Find(IdentityOf(st), picture)) {
            if (picture.decodeWork() > limits.maxWork || picture.decodeWork() > limits.workLeft) {
                picture.image() = QImage();
                report(Result::Failure(picture.decodeWork() > limits.maxWork ? Result::Code::TooMuchWork
                                                                             : Result::Code::DiagramTooHeavy,
                                       path));
                return picture;
            }
            report(Result());
            return picture;
        }
        std::string bytes;
        FileIdentity identity;
        if (Result read = ReadWithIdentity(path, limits.maxFileBytes, bytes, identity); !read.ok()) {
            report(std::move(read));
            return picture;
        }
        Result decoded = picture.LoadFromBytes(bytes, limits);
        if (!decoded.ok())
            decoded.SetPath(path);
        {
            std::lock_guard lock(m_mutex);
            ++m_decodes;
        }
        const bool keep = decoded.ok();
        report(std::move(decoded));
        if (keep)
            Keep(identity, picture);
    } catch (const std::bad_alloc&) {
        picture.image() = QImage();
        report(Result::SystemError(ENOMEM, path));
    }
    return picture;
}

QSize PictureCache::DeclaredSize(const std::string& path)
{
    try {
        struct stat st;
        if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return {};
        const FileIdentity seen = IdentityOf(st);
        {
            std::lock_guard lock(m_mutex);
            if (const auto it = m_entries.find(seen); it != m_entries.end())
                return it->second.picture.image().size();
            if (const auto it = m_declared.find(seen); it != m_declared.end())
                return it->second;
        }
        std::string bytes;
        FileIdentity identity;
        if (!ReadWithIdentity(path, PictureLimits{}.maxFileBytes, bytes, identity).ok())
            return {};
        const QSize size = DeclaredPictureSize(bytes);
        std::lock_guard lock(m_mutex);
        if (m_declared.size() > 64)
            m_declared.clear(); // a batch looks at one board; this only grows if that keeps changing
        m_declared[identity] = size;
        return size;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool PictureCache::Find(const FileIdentity& identity, Picture& picture)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(identity);
    if (it == m_entries.end())
        return false;
    m_recent.splice(m_recent.begin(), m_recent, it->second.use);
    picture = it->second.picture;
    return true;
}

void PictureCache::Keep(const FileIdentity& identity, const Picture& picture)
{
    const size_t cost = static_cast<size_t>(picture.image().sizeInBytes());
    if (cost > m_budget)
        return; // it would push out everything and still not fit
    std::lock_guard lock(m_mutex);
    if (m_entries.count(identity))
        return; // another thread decoded the same file meanwhile
    while (m_held + cost > m_budget && !m_recent.empty()) {
        const auto oldest = m_entries.find(m_recent.back());
        m_held -= oldest->second.cost;
        m_entries.erase(oldest);
        m_recent.pop_back();
    }
    m_recent.push_front(identity);
    m_entries.emplace(identity, Entry{picture, cost, m_recent.begin()});
    m_held += cost;
}

size_t PictureCache::decodeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_decodes;
}

size_t PictureCache::heldBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}
