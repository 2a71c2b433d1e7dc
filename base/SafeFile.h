// Zelvanto — reading and writing files without hanging, without partial
// files and without replacing what must not be replaced.
//
// Every function returns a Result about the path the caller named: a system
// error carries its errno, so the cause can still be said.
#pragma once

#include "base/Beneath.h"
#include "base/Expected.h"
#include "base/Result.h"
#include "base/UniqueFd.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zelvanto {

// A regular file open for reading, with its status when it was opened.
struct OpenedFile {
    UniqueFd fd;
    struct stat status { };
};

// Opens a regular file for reading without ever blocking: a FIFO, device or
// socket is refused (NotRegularFile), a directory too (EISDIR).
Expected<OpenedFile> OpenRegularFile(const std::string& path);

// OpenRegularFile for a name beneath folder (see OpenBeneath): a name, or a
// link on its way, that leads outside the folder fails with OutsideFolder.
// A failure names the folder's path joined with name.
Expected<OpenedFile> OpenRegularFileBeneath(const FolderHandle& folder, const std::string& name);

// Reads what is left of fd to its end, failing with TooLarge beyond
// maxBytes. sizeHint (its size when opened) reserves the room. Works on any
// descriptor, standard input included. A failure names path.
Expected<std::string> ReadOpenFile(int fd, size_t sizeHint, size_t maxBytes, const std::string& path);

// Reads from fd into buffer until size bytes are there or the file ends,
// and says how many; an interrupted read is retried. For a file of known
// size read straight into the memory that keeps it.
Expected<size_t> ReadInto(int fd, char* buffer, size_t size);

// Appends the next bytes read from fd (at most a block of kReadBlockBytes)
// to out, and says how many, 0 at the end of the file. An interrupted read
// is retried.
inline constexpr size_t kReadBlockBytes = 64 * 1024;
Expected<size_t> ReadMore(int fd, std::string& out);

// Reads a whole regular file. A FIFO, device, socket or directory is refused
// (NotRegularFile / EISDIR) without blocking on it, and so is a file larger
// than maxBytes (TooLarge). Paths are byte strings, passed to the system
// unchanged.
Expected<std::string> ReadRegularFile(const std::string& path, size_t maxBytes);
Expected<std::string> ReadRegularFileBeneath(const FolderHandle& folder, const std::string& name, size_t maxBytes);

// Temporary files. A writer that must have a name before its file is done
// uses a short hidden one beside the target, ".zlv-" + 12 hex digits +
// ".tmp", whatever the target is called, so a target name of any legal
// length can be written. The writer holds an flock() on its temporary file
// for as long as the file lives. Before a writer first writes into a folder,
// it removes the temporaries of that name that no one holds: those of a
// process that was killed. A temporary that a running writer holds is never
// touched.

// Replaces path with bytes: writes a named temporary file in the same folder,
// checks every write, syncs it, then renames it over the target. On any
// failure the old file is left as it was and the temporary file is removed.
// A symbolic link at path is followed, so the link itself stays a link. A
// file the caller may not write is refused (EACCES), as writing it in place
// would be, although the rename alone would get past it. A directory is
// refused (EISDIR), and so is a FIFO or device (NotRegularFile).
Result ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// Creates path with bytes, never replacing anything that exists there: the
// data goes to a file without a name first (O_TMPFILE) and is then linked
// into place, so the name appears complete or not at all, and a process
// killed meanwhile leaves nothing. Where the file system cannot make such a
// file, a named temporary file is linked instead. EEXIST when the name is
// taken.
Result CreateFileExclusively(const std::string& path, const std::string& bytes);

// A complete file, written and synced beside where it will go, waiting to be
// given its real name: a file without a name where the file system can make
// one, else under a named temporary. Staging can happen on any thread, ahead
// of knowing the name; publishing never replaces anything. The file is gone
// when the object goes without being published. It keeps a descriptor open
// until then.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Now: the file is synced before Stage returns. Later: it is written
    // and left open, to be synced with others by SyncStaged, or on its own
    // when it is published.
    enum class Sync { Now, Later };

    // Writes bytes to a new file in the folder of near.
    Result stage(const std::string& near, const std::string& bytes, Sync sync = Sync::Now);
    // Gives the staged file the name path; EEXIST when the name is taken, in
    // which case the file stays staged for another name. A file whose sync
    // failed gives that failure, and is gone.
    Result publishAs(const std::string& path);
    void discard();

private:
    friend Result SyncStaged(const std::vector<StagedFile*>& files);
    // Closes the written descriptor once synced is known (0, or the errno of
    // the sync); on any failure the file is discarded.
    Result finish(int synced);

    std::string m_folder; // where it is staged, "" for the working folder
    std::string m_temp; // the named temporary file; empty for a file without a name
    UniqueFd m_fd; // written, and not yet synced and closed
    // Once synced, keeps the file (and the lock on a named one) until it is
    // published: the descriptor is one of m_fd's, kept when m_fd is closed.
    UniqueFd m_hold;
    Result m_failure; // why a deferred sync failed
};

// Makes every file staged with Sync::Later among files durable at once: one
// sync of the file system they share, instead of one wait for the disk per
// file. A file whose sync or close fails is discarded, and its publishAs
// says why; the first failure is returned. Files staged with Sync::Now, or
// already synced, are passed over.
Result SyncStaged(const std::vector<StagedFile*>& files);

// Makes this process remove its named temporary files when SIGINT, SIGTERM
// or SIGHUP ends it, and then end as the signal would have ended it. Must be
// called before the process starts any thread: the signals are blocked in
// every thread and taken by one of their own. A signal that the process was
// started ignoring (nohup, say) stays ignored.
void RemoveTemporariesOnSignals();

// The system calls the writers use, replaceable so that tests can inject the
// failures that real disks produce (a full disk, a failed sync, a file system
// without O_TMPFILE, …).
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    // Creates the files the writers write: named temporaries and, with
    // O_TMPFILE, files without a name.
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int syncfs(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    // linkat(AT_FDCWD, from, AT_FDCWD, to, flags): gives a staged file its
    // name; AT_SYMLINK_FOLLOW with /proc/self/fd/N for a file without one.
    virtual int linkat(const char* from, const char* to, int flags);
};

// Installs calls for the lifetime of the object, then restores the previous.
class ScopedFileSystemCalls {
public:
    explicit ScopedFileSystemCalls(FileSystemCalls& calls);
    ~ScopedFileSystemCalls();
    ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
    ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

private:
    FileSystemCalls* m_previous;
};

} // namespace zelvanto
