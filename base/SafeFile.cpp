// Zelvanto — safe file reading and writing.
#include "base/SafeFile.h"

#include "base/AppDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace zelvanto {

namespace {

FileSystemCalls g_realCalls;
FileSystemCalls* g_calls = &g_realCalls;

constexpr std::string_view kTempPrefix = ".zlv-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 12;

// The folder part of target as the system takes it: "." for a bare name.
std::string FolderForCalls(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

// A fresh hidden name of fixed length: the target's name is no part of it,
// so a target of 255 bytes still has a temporary that fits.
std::string RandomTemporaryName()
{
    // One generator per thread: the renderer stages files on several.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[kTempDigits + 1];
    std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(random() & 0xffffffffffffULL));
    return std::string(kTempPrefix) + digits + std::string(kTempSuffix);
}

bool IsTemporaryName(std::string_view name)
{
    if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size() ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return false;
    for (const char c : name.substr(kTempPrefix.size(), kTempDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The named temporary files of this process that are still there, so that a
// signal that ends the process can take them along. Never destroyed: a signal
// may come while the process is already running its exit handlers.
struct LiveTemporaries {
    std::mutex mutex;
    std::set<std::string> paths;
    bool abandoned = false; // the process is ending: no new one may be made
};

LiveTemporaries& Live()
{
    static LiveTemporaries* live = new LiveTemporaries;
    return *live;
}

// Takes a temporary off the list, removing its name first when asked.
void Forget(const std::string& path, bool remove)
{
    LiveTemporaries& live = Live();
    std::lock_guard lock(live.mutex);
    if (remove)
        ::unlink(path.c_str());
    live.paths.erase(path);
}

// Removes every temporary of the list and keeps the list locked, so no
// writer can make another before the process ends.
void AbandonTemporaries()
{
    LiveTemporaries& live = Live();
    live.mutex.lock(); // never unlocked: the process is about to end
    live.abandoned = true;
    for (const std::string& path : live.paths)
        ::unlink(path.c_str());
}

// Removes the temporaries of ours in folder that no running writer holds:
// those left by a process that was killed. Each is opened and locked before
// it goes, and only when the name still leads to the file that was locked:
// a writer holds its own lock from just after it creates the file until its
// name is gone. Done once a folder in a process: the renderer writes
// thousands of files into one. The folder is known by the path it was
// named by, since the number of a removed folder's inode is soon reused.
void RemoveStaleTemporaries(const std::string& folder)
{
    {
        static std::mutex mutex;
        static std::set<std::string> done;
        std::lock_guard lock(mutex);
        if (!done.insert(folder).second)
            return;
    }
    UniqueFd dirFd(::open(FolderForCalls(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd)
        return;
    const int at = dirFd.get();
    const UniqueDir dir(::fdopendir(at));
    if (!dir)
        return;
    dirFd.release(); // the listing closes it now
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsTemporaryName(entry->d_name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        const UniqueFd fd(::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd)
            continue;
        struct stat held;
        struct stat named;
        if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlinkat(at, entry->d_name, 0);
    }
}

// A named temporary file, listed and locked.
struct NamedTemporary {
    std::string path;
    UniqueFd fd;
};

// Creates a named temporary file in folder. The umask applies to its mode as
// it would to any new file. A failure is the errno that stopped it.
Expected<NamedTemporary> CreateNamedTemporary(const std::string& folder)
{
    LiveTemporaries& live = Live();
    for (int attempt = 0; attempt < 100; ++attempt) {
        NamedTemporary made{folder + RandomTemporaryName(), {}};
        {
            std::lock_guard lock(live.mutex);
            if (live.abandoned)
                return Result::SystemError(EINTR);
            made.fd.reset(g_calls->open(made.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
            if (!made.fd) {
                if (errno == EEXIST)
                    continue;
                return Result::SystemError(errno);
            }
            live.paths.insert(made.path);
        }
        // Another run cleaning the folder may have found the file before it
        // was locked: it then holds the lock, or has removed the name.
        // Either way this file is lost, and another is made. A file system
        // without locks lets no one lock, so no one removes the file either.
        struct stat st;
        const bool taken = ::flock(made.fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || (::fstat(made.fd.get(), &st) == 0 && st.st_nlink == 0)) {
            made.fd.reset();
            Forget(made.path, taken);
            continue;
        }
        return made;
    }
    return Result::SystemError(EEXIST);
}

// Where the system has /proc, a file without a name can be given one.
bool CanLinkUnnamedFiles()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Errors with which open(O_TMPFILE) says that this file system, or this
// kernel, cannot make a file without a name.
bool UnnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS; }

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

// A second descriptor on fd's open file: it keeps the file and its lock
// once fd is closed (a close that can still report a delayed write error).
// 0 or an errno.
int Hold(const UniqueFd& fd, UniqueFd& hold)
{
    hold.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    return hold ? 0 : errno;
}

// Closes fd through the replaceable calls, which may report a delayed write
// error: 0 or an errno.
int CloseChecked(UniqueFd& fd)
{
    if (!fd)
        return 0;
    return g_calls->close(fd.release()) == 0 ? 0 : errno;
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

// The file just opened, when it can be read without blocking. A failure
// names path.
Expected<OpenedFile> TakeRegularFile(UniqueFd opened, const std::string& path)
{
    OpenedFile file{std::move(opened), {}};
    if (::fstat(file.fd.get(), &file.status) != 0)
        return Result::SystemError(errno, path);
    if (S_ISDIR(file.status.st_mode))
        return Result::SystemError(EISDIR, path);
    if (!S_ISREG(file.status.st_mode))
        return Result::Failure(Result::Code::NotRegularFile, path); // could block or never end
    return file;
}

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

} // namespace

int FileSystemCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileSystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileSystemCalls::fsync(int fd) { return ::fsync(fd); }
int FileSystemCalls::syncfs(int fd) { return ::syncfs(fd); }
int FileSystemCalls::close(int fd) { return ::close(fd); }
int FileSystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileSystemCalls::linkat(const char* from, const char* to, int flags)
{
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, flags);
}

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls& calls)
    : m_previous(g_calls)
{
    g_calls = &calls;
}

ScopedFileSystemCalls::~ScopedFileSystemCalls() { g_calls = m_previous; }

void RemoveTemporariesOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current;
            if (::sigaction(number, nullptr, &current) == 0 &&
                ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_IGN))
                sigaddset(&signals, number);
        }
        sigset_t previous;
        if (::pthread_sigmask(SIG_BLOCK, &signals, &previous) != 0)
            return;
        // Blocked in every thread, the signals wait for a thread of their
        // own, which, unlike a signal handler, may take the lock that guards
        // the list of temporaries.
        try {
            std::thread([signals] {
                int number = 0;
                while (::sigwait(&signals, &number) != 0) { }
                AbandonTemporaries();
                // End as the signal ends a process, so that the shell sees
                // an interrupted run and not one that failed.
                std::signal(number, SIG_DFL);
                sigset_t just;
                sigemptyset(&just);
                sigaddset(&just, number);
                ::raise(number);
                ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
                ::_exit(128 + number); // were the signal somehow not to end it
            }).detach();
        } catch (const std::system_error&) {
            ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        }
    });
}

Expected<OpenedFile> OpenRegularFile(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    UniqueFd opened(::open(path.c_str(), kReadFlags));
    if (!opened)
        return Result::SystemError(errno, path);
    return TakeRegularFile(std::move(opened), path);
}

Expected<OpenedFile> OpenRegularFileBeneath(const FolderHandle& folder, const std::string& name)
{
    const std::string path = folder.path() + name;
    if (!folder.isOpen())
        return Result::SystemError(EBADF, path);
    Expected<UniqueFd> opened = OpenBeneath(folder.fd(), name, kReadFlags);
    if (!opened.ok())
        return opened.failure().error() == EXDEV ? Result::Failure(Result::Code::OutsideFolder, path)
                                                 : std::move(opened.failure()).setPath(path);
    return TakeRegularFile(std::move(*opened), path);
}

Expected<size_t> ReadMore(int fd, std::string& out)
{
    char buffer[kReadBlockBytes];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Result::SystemError(errno);
        out.append(buffer, static_cast<size_t>(n));
        return static_cast<size_t>(n);
    }
}

Expected<size_t> ReadInto(int fd, char* buffer, size_t size)
{
    size_t have = 0;
    while (have < size) {
        const ssize_t n = ::read(fd, buffer + have, size - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Result::SystemError(errno);
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    return have;
}

Expected<std::string> ReadOpenFile(int fd, size_t sizeHint, size_t maxBytes, const std::string& path)
{
    if (sizeHint > maxBytes)
        return Result::Failure(Result::Code::TooLarge, path);
    // The size the file had is read straight into its place, in as few
    // calls as the system allows, rather than a block at a time through a
    // buffer of its own.
    std::string contents(sizeHint, '\0');
    const Expected<size_t> have = ReadInto(fd, contents.data(), sizeHint);
    if (!have.ok())
        return have.result().setPath(path);
    contents.resize(*have);
    for (;;) {
        const Expected<size_t> n = ReadMore(fd, contents);
        if (!n.ok())
            return n.result().setPath(path);
        if (*n == 0)
            return contents;
        if (contents.size() > maxBytes)
            return Result::Failure(Result::Code::TooLarge, path); // the file grew while we read it, or is a stream
    }
}

Expected<std::string> ReadRegularFile(const std::string& path, size_t maxBytes)
{
    const Expected<OpenedFile> file = OpenRegularFile(path);
    if (!file.ok())
        return file.result();
    return ReadOpenFile(file->fd.get(), static_cast<size_t>(file->status.st_size), maxBytes, path);
}

Expected<std::string> ReadRegularFileBeneath(const FolderHandle& folder, const std::string& name, size_t maxBytes)
{
    const Expected<OpenedFile> file = OpenRegularFileBeneath(folder, name);
    if (!file.ok())
        return file.result();
    return ReadOpenFile(file->fd.get(), static_cast<size_t>(file->status.st_size), maxBytes, folder.path() + name);
}

Result ReplaceFileAtomically(const std::string& path, const std::string& bytes)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    const std::string target = ResolveLinks(path);
    struct stat st;
    mode_t keepMode = 0;
    bool keep = false;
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
        keep = true;
    } else if (errno != ENOENT) {
        // Only a missing target may be created. A link that loops, or a path
        // we may not look at, would otherwise be replaced by a plain file.
        return Result::SystemError(errno, path);
    }
    // A rename is the only way to replace a file whole, and it needs a name
    // to rename: a short one, locked while it lives.
    const std::string folder = DirectoryPart(target);
    RemoveStaleTemporaries(folder);
    Expected<NamedTemporary> temp = CreateNamedTemporary(folder);
    if (!temp.ok())
        return std::move(temp.failure()).setPath(path);
    UniqueFd& fd = temp->fd;
    UniqueFd hold;
    int status = WriteAll(fd.get(), bytes);
    if (!status && keep && ::fchmod(fd.get(), keepMode) != 0)
        status = errno;
    if (!status && g_calls->fsync(fd.get()) != 0)
        status = errno;
    if (!status)
        status = Hold(fd, hold);
    if (const int closed = CloseChecked(fd); closed && !status)
        status = closed;
    if (!status && g_calls->rename(temp->path.c_str(), target.c_str()) != 0)
        status = errno;
    Forget(temp->path, status != 0);
    return status ? Result::SystemError(status, path) : Result();
}

StagedFile::~StagedFile() { discard(); }

StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_folder(std::exchange(other.m_folder, {}))
    , m_temp(std::exchange(other.m_temp, {}))
    , m_fd(std::move(other.m_fd))
    , m_hold(std::move(other.m_hold))
    , m_failure(std::exchange(other.m_failure, {}))
{
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept
{
    if (this != &other) {
        discard();
        m_folder = std::exchange(other.m_folder, {});
        m_temp = std::exchange(other.m_temp, {});
        m_fd = std::move(other.m_fd);
        m_hold = std::move(other.m_hold);
        m_failure = std::exchange(other.m_failure, {});
    }
    return *this;
}

void StagedFile::discard()
{
    // The name goes while the file is still locked.
    if (!m_temp.empty())
        Forget(m_temp, true);
    m_temp.clear();
    m_fd.reset();
    m_hold.reset();
}

Result StagedFile::stage(const std::string& near, const std::string& bytes, Sync sync)
{
    discard();
    m_failure = {};
    if (near.empty() || near.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, near);
    m_folder = DirectoryPart(near);
    RemoveStaleTemporaries(m_folder);
    UniqueFd fd;
    int status = 0;
    if (CanLinkUnnamedFiles()) {
        fd.reset(g_calls->open(FolderForCalls(m_folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        status = fd ? 0 : errno;
    }
    if (!fd && (!CanLinkUnnamedFiles() || UnnamedRefused(status))) {
        Expected<NamedTemporary> temp = CreateNamedTemporary(m_folder);
        if (temp.ok()) {
            m_temp = std::move(temp->path);
            fd = std::move(temp->fd);
            status = 0;
        } else {
            status = temp.failure().error();
        }
    }
    if (!status)
        status = WriteAll(fd.get(), bytes);
    if (status) {
        fd.reset();
        discard();
        return Result::SystemError(status, near);
    }
    m_fd = std::move(fd);
    if (sync == Sync::Now) {
        if (Result synced = finish(g_calls->fsync(m_fd.get()) == 0 ? 0 : errno); !synced.ok())
            return std::move(synced).setPath(near);
    }
    return {};
}

Result StagedFile::finish(int synced)
{
    int status = synced;
    if (!status)
        status = Hold(m_fd, m_hold);
    if (const int closed = CloseChecked(m_fd); closed && !status)
        status = closed;
    if (status) {
        m_failure = Result::SystemError(status, m_folder);
        discard();
        return m_failure;
    }
    return {};
}

Result SyncStaged(const std::vector<StagedFile*>& files)
{
    std::vector<StagedFile*> pending;
    for (StagedFile* file : files)
        if (file && file->m_fd)
            pending.push_back(file);
    if (pending.empty())
        return {};
    // One sync of the file system writes every one of them out together,
    // where a sync a file would wait for the disk once each. The staged
    // files of one call share a folder, so they share a file system.
    int status = g_calls->syncfs(pending.front()->m_fd.get()) == 0 ? 0 : errno;
    Result first;
    for (StagedFile* file : pending) {
        // Where the system cannot sync a whole file system, each file is
        // synced on its own.
        const int synced = status == ENOSYS ? (g_calls->fsync(file->m_fd.get()) == 0 ? 0 : errno) : status;
        Result result = file->finish(synced);
        if (first.ok() && !result.ok())
            first = std::move(result);
    }
    return first;
}

Result StagedFile::publishAs(const std::string& path)
{
    if (!m_failure.ok())
        return m_failure; // its sync failed: it never had all its bytes on disk
    if (!m_fd && !m_hold)
        return Result::SystemError(EINVAL, path); // nothing staged
    if (path.empty() || path.find('\0') != std::string::npos)
        return Result::SystemError(EINVAL, path);
    // A file staged to be synced later is synced now, before it has a name.
    if (m_fd) {
        if (Result synced = finish(g_calls->fsync(m_fd.get()) == 0 ? 0 : errno); !synced.ok())
            return synced;
    }
    if (m_temp.empty()) {
        // A file without a name is reached through its descriptor.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_hold.get());
        if (g_calls->linkat(self, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return Result::SystemError(errno, path);
        discard();
        return {};
    }
    if (g_calls->linkat(m_temp.c_str(), path.c_str(), 0) == 0) {
        discard();
        return {};
    }
    int status = errno;
    // Some file systems have no hard links; an exclusive rename is the
    // other way to publish a complete file without replacing anything.
    if (status == EPERM || status == ENOTSUP || status == EOPNOTSUPP || status == ENOSYS) {
        if (RenameNoReplace(m_temp.c_str(), path.c_str()) == 0) {
            Forget(m_temp, false);
            m_temp.clear();
            discard();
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
    if (Result result = staged.stage(path, bytes); !result.ok())
        return result;
    return staged.publishAs(path);
}

} // namespace zelvanto
