// Running zelvanto-render as users run it, a real process on real files, in
// a scratch folder laid out like the program's own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace render_test {

// How a run ended. status is -1 when the process did not finish normally.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The renderer the build made.
QString RenderExe();

// Runs exe with args and waits for it to end.
Run Render(const QStringList& args, const QString& exe = RenderExe());

// The bundled example position (the opening), as it is shipped.
QByteArray Example();

// Lays the bundled board.png and image/ into dir, creating it.
void MakeSetFolder(const QString& dir);

// The diagram files in dir, by name.
QStringList Diagrams(const QString& dir);

// Output split into its non-empty lines.
QStringList Lines(const QByteArray& text);

// The set-up most renderer tests start from: a scratch folder holding the
// bundled set in set/ and the example position in hirate.txt. A step that
// fails fails the running test. Taken apart where it is made:
//   const auto& [tmp, dir, positionFile] = RenderSet();
struct RenderSet {
    RenderSet();
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/set";
    const QString positionFile = tmp.path() + "/hirate.txt";
};

} // namespace render_test
