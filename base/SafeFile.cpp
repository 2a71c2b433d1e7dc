// Zelvanto — safe file reading and writing.
#include "base/SafeFile.h"

#include "base/AppDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

namespace {

FileSystemCalls g_realCalls;
FileSystemCalls* g_calls = &g_realCalls;

// A hidden name in the target's folder, so the rename or link that finishes
// the write never crosses a file system.
std::string TemporarySibling(const std::string& target)
{
    // One generator per thread: the renderer stages files on several.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return DirectoryPart(target) + "." + FileNamePart(target) + suffix;
}

// Opens a new temporary file beside target; the umask applies to its mode as
// it would to any new file.
int OpenTemporary(const std::string& target, std::string& tempPath, int& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TemporarySibling(target);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int WriteAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = g_calls->write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// Writes a fresh temporary file; on failure it is removed. With fdOut the
// file is left open and unsynced for the caller to finish; without, it is
// synced and closed here.
int WriteTemporary(const std::string& target, const std::string& bytes, std::string& tempPath, mode_t* mode,
                   int* fdOut = nullptr)
{
    int fd = -1;
    if (int status = OpenTemporary(target, tempPath, fd))
        return status;
    int status = WriteAll(fd, bytes);
    if (!status && mode && ::fchmod(fd, *mode) != 0)
        status = errno;
    if (!status && fdOut) {
        *fdOut = fd;
        return 0;
    }
    if (!status && g_calls->fsync(fd) != 0)
        status = errno;
    if (g_calls->close(fd) != 0 && !status)
        status = errno;
    if (status)
        ::unlink(tempPath.c_str());
    return status;
}

// Follows a chain of symbolic links at path to the name that should really be
// written. A dangling link resolves to the file it names.
std::string ResolveLinks(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(static_cast<size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : DirectoryPart(path) + target;
    }
    return path;
}

int RenameNoReplace(const char* from, const char* to)
{
#ifdef SYS_renameat2
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* RENAME_NOREPLACE */));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Checks that the file just opened at opened can be read without blocking;
// on success fd takes it, else it is closed. A failure names path.
Result TakeRegularFile(int opened, const std::string& path, int& fd, struct stat* st)
{
    struct stat local;
    struct stat& info = st ? *st : local;
    Result result;
    if (::fstat(opened, &info) != 0)
        result = Result::SystemError(errno, path);
    else if (S_ISDIR(info.st_mode))
        result = Result::SystemError(EISDIR, path);
    else if (!S_ISREG(info.st_mode))
        result = Result::Failure(Result::Code::NotRegularFile, path); // could block or never end
    if (!result.ok()) {
        ::close(opened);
        return result;
    }
    fd = opened;
    return result;
}

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

} // namespace

ssize_t FileSystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSystemCalls::fsync(int fd) { return ::fsync(fd); }
int FileSystemCalls::syncfs(int fd) { return ::syncfs(fd); }
int FileSystemCalls::close(int fd) { return ::close(fd); }
int FileSystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystemCalls::link(const char* from, const char* to) { return ::link(from, to); }

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls)
    : m_previous(g_calls)
{
    g_calls = &calls;
}

ScopedFileSystemCalls::~ScopedFileSystemCalls() { g_calls = m_previous; }

Result OpenRegularFile(const std::string& path, int& fd, struct stat* st)
{
    fd = -1;
    if (path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    const int opened = ::open(path.c_str(), kReadFlags);
    if (opened < 0)
        return Result::SystemError(errno, path);
    return TakeRegularFile(opened, path, fd, st);
}

Result OpenRegularFileBeneath(const FolderHandle& folder, const std::string& name, int& fd, struct stat* st)
{
    fd = -1;
    const std::string path = folder.path() + name;
    if (!folder.isOpen())
        return Result::SystemError(EBADF, path);
    const int opened = OpenBeneath(folder.fd(), name, kReadFlags);
    if (opened < 0)
        return errno == EXDEV ? Result::Failure(Result::Code::OutsideFolder, path) : Result::SystemError(errno, path);
    return TakeRegularFile(opened, path, fd, st);
}

ssize_t ReadMore(int fd, std::string& out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        return n;
    }
}

Result ReadOpenFile(int fd, size_t sizeHint, size_t maxBytes, std::string& contents, const std::string& path)
{
    contents.clear();
    if (sizeHint > maxBytes)
        return Result::Failure(Result::Code::TooLarge, path);
    contents.reserve(sizeHint);
    for (;;) {
        const ssize_t n = ReadMore(fd, contents);
        if (n < 0)
            return Result::SystemError(errno, path);
        if (n == 0)
            return {};
        if (contents.size() > maxBytes)
            return Result::Failure(Result::Code::TooLarge, path); // the file grew while we read it
    }
}

namespace {

Result ReadAndClose(int fd, const struct stat& st, size_t maxBytes, std::string& contents, const std::string& path)
{
    const Result result = ReadOpenFile(fd, static_cast<size_t>(st.st_size), maxBytes, contents, path);
    ::close(fd);
    if (!result.ok())
        contents.clear();
    return result;
}

} // namespace

Result ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents)
{
    contents.clear();
    int fd = -1;
    struct stat st;
    if (Result result = OpenRegularFile(path, fd, &st); !result.ok())
        return result;
    return ReadAndClose(fd, st, maxBytes, contents, path);
}

Result ReadRegularFileBeneath(const FolderHandle& folder, const std::string& name, size_t maxBytes,
                              std::string& contents)
{
    contents.clear();
    int fd = -1;
    struct stat st;
    if (Result result = OpenRegularFileBeneath(folder, name, fd, &st); !result.ok())
        return result;
    return ReadAndClose(fd, st, maxBytes, contents, folder.path() + name);
}

Result ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    const std::string target = ResolveLinks(path);
    struct stat st;
    mode_t keepMode = 0;
    mode_t* mode = nullptr;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Result::SystemError(EISDIR, path);
        if (!S_ISREG(st.st_mode)) // never turn a FIFO or device node into a file
            return Result::Failure(Result::Code::NotRegularFile, path);
        // Renaming over a file needs only the folder's permission; a file the
        // user may not write must stay as protected as if it were written in
        // place.
        if (::access(target.c_str(), W_OK) != 0)
            return Result::SystemError(errno, path);
        keepMode = st.st_mode & 07777; // a replaced file keeps its permissions
        mode = &keepMode;
    } else if (errno != ENOENT) {
        // Only a missing target may be created. A link that loops, or a path
        // we may not look at, would otherwise be replaced by a plain file.
        return Result::SystemError(errno, path);
    }
    std::string temp;
    if (const int status = WriteTemporary(target, bytes, temp, mode))
        return Result::SystemError(status, path);
    if (g_calls->rename(temp.c_str(), target.c_str()) != 0) {
        const int status = errno;
        ::unlink(temp.c_str());
        return Result::SystemError(status, path);
    }
    return {};
}

StagedFile::~StagedFile() { Discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_temp(std::exchange(other.m_temp, {}))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_failure(std::exchange(other.m_failure, {}))
{
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        Discard();
        m_temp = std::exchange(other.m_temp, {});
        m_fd = std::exchange(other.m_fd, -1);
        m_failure = std::exchange(other.m_failure, {});
    }
    return *this;
}

void StagedFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

Result StagedFile::Stage(const std::string& near, const std::string& bytes, Sync sync)
{
    Discard();
    m_failure = {};
    if (near.empty() || near.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, near);
    if (const int status = WriteTemporary(near, bytes, m_temp, nullptr, sync == Sync::Later ? &m_fd : nullptr))
        return Result::SystemError(status, near);
    return {};
}

Result StagedFile::Finish(int synced)
{
    int status = synced;
    if (g_calls->close(m_fd) != 0 && !status)
        status = errno;
    m_fd = -1;
    if (status) {
        m_failure = Result::SystemError(status, m_temp);
        Discard();
        return m_failure;
    }
    return {};
}

Result SyncStaged(const std::vector<StagedFile*>& files)
{
    std::vector<StagedFile*> pending;
    for (StagedFile* file : files)
        if (file && file->m_fd >= 0)
            pending.push_back(file);
    if (pending.empty())
        return {};
    // One sync of the file system writes every one of them out together,
    // where a sync a file would wait for the disk once each. The staged
    // files of one call share a folder, so they share a file system.
    int status = g_calls->syncfs(pending.front()->m_fd) == 0 ? 0 : errno;
    Result first;
    for (StagedFile* file : pending) {
        // Where the system cannot sync a whole file system, each file is
        // synced on its own.
        const int synced = status == ENOSYS ? (g_calls->fsync(file->m_fd) == 0 ? 0 : errno) : status;
        Result result = file->Finish(synced);
        if (first.ok() && !result.ok())
            first = std::move(result);
    }
    return first;
}

Result StagedFile::PublishAs(const std::string& path)
{
    if (!m_failure.ok())
        return m_failure; // its sync failed: it never had all its bytes on disk
    if (m_temp.empty())
        return Result::SystemError(EINVAL, path);
    if (path.empty() || path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    // A file staged to be synced later is synced now, before it has a name.
    if (m_fd >= 0) {
        if (Result synced = Finish(g_calls->fsync(m_fd) == 0 ? 0 : errno); !synced.ok())
            return synced;
    }
    if (g_calls->link(m_temp.c_str(), path.c_str()) == 0) {
        Discard();
        return {};
    }
    int status = errno;
    // Some file systems have no hard links; an exclusive rename is the
    // other way to publish a complete file without replacing anything.
    if (status == EPERM || status == ENOTSUP || status == EOPNOTSUPP || status == ENOSYS) {
        if (RenameNoReplace(m_temp.c_str(), path.c_str()) == 0) {
            m_temp.clear();
            return {};
        }
        status = errno;
    }
    return Result::SystemError(status, path);
}

Result CreateFileExclusively(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    StagedFile staged;
    if (Result result = staged.Stage(path, bytes); !result.ok())
        return result;
    return staged.PublishAs(path);
}
