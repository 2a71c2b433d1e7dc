// Running zelvanto-render in the tests.
#include "support/RenderTestSupport.h"

#include "support/FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace render_test {

QString RenderExe() { return QStringLiteral(ZELVANTO_TEST_RENDER_EXE); }

Run Render(const QStringList& args, const QString& exe)
{
    QProcess process;
    process.start(exe, args);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray Example() { return file_test::ReadBytes(file_test::SourceDir() + "/res/examples/hirate.txt"); }

void MakeSetFolder(const QString& dir)
{
    const QString source = file_test::SourceDir();
    QVERIFY(QDir().mkpath(dir + "/image"));
    QVERIFY(QFile::copy(source + "/res/board.png", dir + "/board.png"));
    const QDir pieces(source + "/res/image");
    for (const QString& name : pieces.entryList(QDir::Files))
        QVERIFY(QFile::copy(pieces.filePath(name), dir + "/image/" + name));
}

QStringList Diagrams(const QString& dir) { return QDir(dir).entryList({"vesk*.png"}, QDir::Files, QDir::Name); }

QStringList Lines(const QByteArray& text) { return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts); }

RenderSet::RenderSet()
{
    MakeSetFolder(dir);
    file_test::WriteBytes(positionFile, Example());
}

} // namespace render_test
