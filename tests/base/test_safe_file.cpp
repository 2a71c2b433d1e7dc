// Reading and writing files without hanging, partial files or clobbering.
#include "base/SafeFile.h"
#include "support/FileTestSupport.h"
#include "support/ResultTestSupport.h"

#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

using namespace file_test;

namespace {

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
    WriteFile(target, "old");
    InjectedCalls calls;
    calls.failing = failing.toUtf8();
    calls.error = error;
    calls.maxWrite = 3; // short writes: a writer that ignores the count loses bytes
    ScopedFileSystemCalls scope(calls);
    QCOMPARE(ReplaceFileAtomically(target, kNewContent), Result::SystemError(error, target));
    QCOMPARE(ReadFile(target), std::string("old"));
    QCOMPARE(FolderEntries(folder.path), QStringList{"局面 1.txt"});
}

void TestSafeFile::replaceWritesWholeFileAndKeepsMode()
{
    Folder folder;
    const std::string target = folder.path + "pos.txt";
    WriteFile(target, "old content, longer than the new one ..........................................");
    QVERIFY(::chmod(target.c_str(), 0640) == 0);
    InjectedCalls shortWrites;
    shortWrites.maxWrite = 3;
    ScopedFileSystemCalls scope(shortWrites);
    QCOMPARE(ReplaceFileAtomically(target, kNewContent), Result());
    QCOMPARE(ReadFile(target), kNewContent);
    struct stat st;
    QVERIFY(::stat(target.c_str(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // A name that does not exist yet is simply created.
    QCOMPARE(ReplaceFileAtomically(folder.path + "fresh.txt", "x"), Result());
    QCOMPARE(ReadFile(folder.path + "fresh.txt"), std::string("x"));
    QCOMPARE(FolderEntries(folder.path), (QStringList{"fresh.txt", "pos.txt"}));
}

void TestSafeFile::replaceRefusesReadOnlyFile()
{
    // The folder is writable, so a rename over the file would succeed; the
    // file's own permission must still count. Root passes every permission
    // check, so as root the save runs in a child that has become nobody.
    Folder folder;
    const std::string target = folder.path + "read-only.txt";
    WriteFile(target, "keep me");
    QVERIFY(::chmod(target.c_str(), 0444) == 0);
    QVERIFY(::chmod(folder.path.c_str(), 0777) == 0);
    int status = -1;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(255);
            ::_exit(ReplaceFileAtomically(target, kNewContent).error() & 0xff);
        }
        int wstatus = 0;
        QCOMPARE(::waitpid(child, &wstatus, 0), child);
        QVERIFY(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) != 255);
        status = WEXITSTATUS(wstatus);
    } else {
        status = ReplaceFileAtomically(target, kNewContent).error();
    }
    QCOMPARE(status, EACCES);
    QCOMPARE(ReadFile(target), std::string("keep me"));
    QCOMPARE(FolderEntries(folder.path), QStringList{"read-only.txt"});
}

void TestSafeFile::replaceFollowsSymbolicLink()
{
    Folder folder;
    QVERIFY(::mkdir((folder.path + "data").c_str(), 0755) == 0);
    WriteFile(folder.path + "data/real.txt", "old");
    const std::string link = folder.path + "current";
    QVERIFY(::symlink("data/real.txt", link.c_str()) == 0);
    QCOMPARE(ReplaceFileAtomically(link, kNewContent), Result());
    struct stat st;
    QVERIFY(::lstat(link.c_str(), &st) == 0);
    QVERIFY(S_ISLNK(st.st_mode));
    QCOMPARE(ReadFile(folder.path + "data/real.txt"), kNewContent);
    QCOMPARE(FolderEntries(folder.path + "data"), QStringList{"real.txt"});
}

void TestSafeFile::replaceRefusesTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Result>("expected"); // about the target
    QTest::newRow("directory") << "dir" << Result::SystemError(EISDIR);
    QTest::newRow("FIFO") << "fifo" << Result::Failure(Result::Code::NotRegularFile);
    QTest::newRow("link to itself") << "loop" << Result::SystemError(ELOOP);
}

void TestSafeFile::replaceRefusesTarget()
{
    QFETCH(QString, kind);
    QFETCH(Result, expected);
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
    QCOMPARE(ReplaceFileAtomically(target, kNewContent), expected.SetPath(target));
    struct stat after;
    QVERIFY(::lstat(target.c_str(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(FolderEntries(folder.path), QStringList{"target"});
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
        WriteFile(target, "old");
    else if (kind == "dir")
        QVERIFY(::mkdir(target.c_str(), 0755) == 0);
    else
        QVERIFY(::symlink("elsewhere.png", target.c_str()) == 0);
    QCOMPARE(CreateFileExclusively(target, kNewContent), Result::SystemError(EEXIST, target));
    if (kind == "file")
        QCOMPARE(ReadFile(target), std::string("old"));
    // Nothing written through the link, and no temporary file left behind.
    QCOMPARE(FolderEntries(folder.path), QStringList{"vesk0000.png"});
}

void TestSafeFile::createPublishesCompleteFileOrNothing()
{
    Folder folder;
    const std::string target = folder.path + "vesk0001.png";
    {
        InjectedCalls calls;
        calls.failing = "write";
        calls.error = ENOSPC;
        ScopedFileSystemCalls scope(calls);
        QCOMPARE(CreateFileExclusively(target, kNewContent), Result::SystemError(ENOSPC, target));
    }
    QVERIFY(FolderEntries(folder.path).isEmpty());
    InjectedCalls shortWrites;
    shortWrites.maxWrite = 3;
    ScopedFileSystemCalls scope(shortWrites);
    QCOMPARE(CreateFileExclusively(target, kNewContent), Result());
    QCOMPARE(ReadFile(target), kNewContent);
    QCOMPARE(FolderEntries(folder.path), QStringList{"vesk0001.png"});
}

void TestSafeFile::readRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Result>("expected"); // about the file, when it fails
    QTest::newRow("FIFO without a writer") << "fifo" << Result::Failure(Result::Code::NotRegularFile);
    QTest::newRow("directory") << "dir" << Result::SystemError(EISDIR);
    QTest::newRow("one byte over the limit") << "over" << Result::Failure(Result::Code::TooLarge);
    QTest::newRow("missing") << "missing" << Result::SystemError(ENOENT);
    QTest::newRow("exactly at the limit") << "at-limit" << Result();
}

void TestSafeFile::readRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(Result, expected);
    const size_t limit = 16;
    Folder folder;
    const std::string path = folder.path + "局面.txt";
    if (kind == "fifo")
        QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    else if (kind == "dir")
        QVERIFY(::mkdir(path.c_str(), 0755) == 0);
    else if (kind == "over")
        WriteFile(path, std::string(limit + 1, 'x'));
    else if (kind == "at-limit")
        WriteFile(path, std::string(limit, 'x'));
    std::string contents = "stale";
    if (!expected.ok())
        expected.SetPath(path);
    QCOMPARE(ReadRegularFile(path, limit, contents), expected);
    QCOMPARE(contents, expected.ok() ? std::string(limit, 'x') : std::string());
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_safe_file.moc"
