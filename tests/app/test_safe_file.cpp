// Reading and writing files without hanging, partial files or clobbering.
#include "app/SafeFile.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

// Fails one kind of call with a chosen errno, the way a full or failing disk
// does; every other call goes to the system.
class FailingCalls : public FileSystemCalls {
public:
    FailingCalls(QString failing, int error)
        : m_failing(std::move(failing))
        , m_error(error)
    {
    }
    ssize_t write(int fd, const void* data, size_t size) override
    {
        if (m_failing == "write")
            return Fail();
        // Short writes, so a writer that ignores the count would lose bytes.
        return FileSystemCalls::write(fd, data, std::min<size_t>(size, 3));
    }
    int fsync(int fd) override { return m_failing == "fsync" ? Fail() : FileSystemCalls::fsync(fd); }
    int close(int fd) override
    {
        const int result = FileSystemCalls::close(fd);
        return m_failing == "close" ? Fail() : result;
    }
    int rename(const char* from, const char* to) override
    {
        return m_failing == "rename" ? Fail() : FileSystemCalls::rename(from, to);
    }
    int link(const char* from, const char* to) override
    {
        return m_failing == "link" ? Fail() : FileSystemCalls::link(from, to);
    }

private:
    int Fail()
    {
        errno = m_error;
        return -1;
    }
    QString m_failing;
    int m_error;
};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every name in the folder, hidden ones included: a leftover temporary
// file would show up here.
QStringList Entries(const std::string& dir)
{
    QStringList names = QDir(QString::fromStdString(dir))
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

struct Folder {
    QTemporaryDir tmp;
    std::string path = tmp.path().toStdString() + "/";
};

const std::string kNewContent = "new content that takes several short writes\n";

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void replaceFailureKeepsOldFile_data();
    void replaceFailureKeepsOldFile();
    void replaceWritesWholeFileAndKeepsMode();
    void replaceFollowsSymbolicLink();
    void replaceRefusesReadOnlyFile();
    void replaceRefusesTarget_data();
    void replaceRefusesTarget();
    void createRefusesTakenName_data();
    void createRefusesTakenName();
    void createPublishesCompleteFileOrNothing();
    void readRegularFile_data();
    void readRegularFile();
};

void TestSafeFile::replaceFailureKeepsOldFile_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("error");
    QTest::newRow("write: disk full") << "write" << ENOSPC;
    QTest::newRow("fsync: I/O error") << "fsync" << EIO;
    QTest::newRow("close: I/O error") << "close" << EIO;
    QTest::newRow("rename: I/O error") << "rename" << EIO;
}

void TestSafeFile::replaceFailureKeepsOldFile()
{
    QFETCH(QString, failing);
    QFETCH(int, error);
    Folder folder;
    const std::string target = folder.path + "局面 1.txt";
    Write(target, "old");
    FailingCalls calls(failing, error);
    ScopedFileSystemCalls scope(calls);
    QCOMPARE(ReplaceFileAtomically(target, kNewContent), error);
    QCOMPARE(Read(target), std::string("old"));
    QCOMPARE(Entries(folder.path), QStringList{"局面 1.txt"});
}

void TestSafeFile::replaceWritesWholeFileAndKeepsMode()
{
    Folder folder;
    const std::string target = folder.path + "pos.txt";
    Write(target, "old content, longer than the new one ..........................................");
    QVERIFY(::chmod(target.c_str(), 0640) == 0);
    FailingCalls shortWrites("", 0);
    ScopedFileSystemCalls scope(shortWrites);
    QCOMPARE(ReplaceFileAtomically(target, kNewContent), 0);
    QCOMPARE(Read(target), kNewContent);
    struct stat st;
    QVERIFY(::stat(target.c_str(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // A name that does not exist yet is simply created.
    QCOMPARE(ReplaceFileAtomically(folder.path + "fresh.txt", "x"), 0);
    QCOMPARE(Read(folder.path + "fresh.txt"), std::string("x"));
    QCOMPARE(Entries(folder.path), (QStringList{"fresh.txt", "pos.txt"}));
}

void TestSafeFile::replaceRefusesReadOnlyFile()
{
    // The folder is writable, so a rename over the file would succeed; the
    // file's own permission must still count. Root passes every permission
    // check, so as root the save runs in a child that has become nobody.
    Folder folder;
    const std::string target = folder.path + "read-only.txt";
    Write(target, "keep me");
    QVERIFY(::chmod(target.c_str(), 0444) == 0);
    QVERIFY(::chmod(folder.path.c_str(), 0777) == 0);
    int status = -1;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(255);
            ::_exit(ReplaceFileAtomically(target, kNewContent) & 0xff);
        }
        int wstatus = 0;
        QCOMPARE(::waitpid(child, &wstatus, 0), child);
        QVERIFY(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 255);
        status = WEXITSTATUS(wstatus);
    } else {
        status = ReplaceFileAtomically(target, kNewContent);
    }
    QCOMPARE(status, EACCES);
    QCOMPARE(Read(target), std::string("keep me"));
    QCOMPARE(Entries(folder.path), QStringList{"read-only.txt"});
}

void TestSafeFile::replaceFollowsSymbolicLink()
{
    Folder folder;
    QVERIFY(::mkdir((folder.path + "data").c_str(), 0755) == 0);
    Write(folder.path + "data/real.txt", "old");
    const std::string link = folder.path + "current";
    QVERIFY(::symlink("data/real.txt", link.c_str()) == 0);
    QCOMPARE(ReplaceFileAtomically(link, kNewContent), 0);
    struct stat st;
    QVERIFY(::lstat(link.c_str(), &st) == 0);
    QVERIFY(S_ISLNK(st.st_mode));
    QCOMPARE(Read(folder.path + "data/real.txt"), kNewContent);
    QCOMPARE(Entries(folder.path + "data"), QStringList{"real.txt"});
}

void TestSafeFile::replaceRefusesTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("directory") << "dir" << EISDIR;
    QTest::newRow("FIFO") << "fifo" << EINVAL;
    QTest::newRow("link to itself") << "loop" << ELOOP;
}

void TestSafeFile::replaceRefusesTarget()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    Folder folder;
    const std::string target = folder.path + "target";
    if (kind == "dir")
        QVERIFY(::mkdir(target.c_str(), 0755) == 0);
    else if (kind == "fifo")
        QVERIFY(::mkfifo(target.c_str(), 0644) == 0);
    else
        QVERIFY(::symlink("target", target.c_str()) == 0);
    struct stat before;
    QVERIFY(::lstat(target.c_str(), &before) == 0);
    QCOMPARE(ReplaceFileAtomically(target, kNewContent), error);
    struct stat after;
    QVERIFY(::lstat(target.c_str(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(Entries(folder.path), QStringList{"target"});
}

void TestSafeFile::createRefusesTakenName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("existing file") << "file";
    QTest::newRow("existing folder") << "dir";
    QTest::newRow("dangling symbolic link") << "dangling";
}

void TestSafeFile::createRefusesTakenName()
{
    QFETCH(QString, kind);
    Folder folder;
    const std::string target = folder.path + "vesk0000.png";
    if (kind == "file")
        Write(target, "old");
    else if (kind == "dir")
        QVERIFY(::mkdir(target.c_str(), 0755) == 0);
    else
        QVERIFY(::symlink("elsewhere.png", target.c_str()) == 0);
    QCOMPARE(CreateFileExclusively(target, kNewContent), EEXIST);
    if (kind == "file")
        QCOMPARE(Read(target), std::string("old"));
    // Nothing written through the link, and no temporary file left behind.
    QCOMPARE(Entries(folder.path), QStringList{"vesk0000.png"});
}

void TestSafeFile::createPublishesCompleteFileOrNothing()
{
    Folder folder;
    const std::string target = folder.path + "vesk0001.png";
    {
        FailingCalls calls("write", ENOSPC);
        ScopedFileSystemCalls scope(calls);
        QCOMPARE(CreateFileExclusively(target, kNewContent), ENOSPC);
    }
    QVERIFY(Entries(folder.path).isEmpty());
    FailingCalls shortWrites("", 0);
    ScopedFileSystemCalls scope(shortWrites);
    QCOMPARE(CreateFileExclusively(target, kNewContent), 0);
    QCOMPARE(Read(target), kNewContent);
    QCOMPARE(Entries(folder.path), QStringList{"vesk0001.png"});
}

void TestSafeFile::readRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("FIFO without a writer") << "fifo" << EINVAL;
    QTest::newRow("directory") << "dir" << EISDIR;
    QTest::newRow("one byte over the limit") << "over" << EFBIG;
    QTest::newRow("missing") << "missing" << ENOENT;
    QTest::newRow("exactly at the limit") << "at-limit" << 0;
}

void TestSafeFile::readRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    const size_t limit = 16;
    Folder folder;
    const std::string path = folder.path + "局面.txt";
    if (kind == "fifo")
        QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    else if (kind == "dir")
        QVERIFY(::mkdir(path.c_str(), 0755) == 0);
    else if (kind == "over")
        Write(path, std::string(limit + 1, 'x'));
    else if (kind == "at-limit")
        Write(path, std::string(limit, 'x'));
    std::string contents = "stale";
    QCOMPARE(ReadRegularFile(path, limit, contents), error);
    QCOMPARE(contents, error ? std::string() : std::string(limit, 'x'));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safe_file.moc"
