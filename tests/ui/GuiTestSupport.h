// Shared fixtures for the dialog tests: the bundled set laid beside the test
// executable (where the program looks for its files), and a way to act on a
// modal window once its nested event loop is running.
#pragma once

#include "base/AppDir.h"
#include "platform/WinApp.h"
#include "ui/BoardDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace gui_test {

inline QString AppDir() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

// Copies board.png and image/ from the build's program folder beside the
// test executable, replacing whatever an earlier test left there, and
// removes diagrams from earlier runs.
inline void LayBundledSet()
{
    const QString from = qEnvironmentVariable("ZELVANTO_BIN_DIR") + QLatin1Char('/');
    const QString to = AppDir();
    QDir(to + "image").removeRecursively();
    QDir().mkpath(to + "image");
    QFile::remove(to + "board.png");
    QFile::copy(from + "board.png", to + "board.png");
    const QDir images(from + "image");
    for (const QString& name : images.entryList(QDir::Files))
        QFile::copy(images.filePath(name), to + "image/" + name);
    const QDir dir(to);
    for (const QString& name : dir.entryList({"vesk*.png"}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

// Calls action with the first modal window other than notThis that becomes
// active within a few seconds.
inline void WhenModal(std::function<void(QWidget*)> action, QWidget* notThis = nullptr)
{
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, notThis, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != notThis && modal->isVisible()) {
            action(modal);
            return;
        }
        if (++*tries < 500)
            if (auto self = weak.lock())
                QTimer::singleShot(10, [self] { (*self)(); });
    };
    // The timer chain keeps the function alive until it has run.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

// The main dialog as the program shows it: built from its template, made
// the application's main window, on screen. holder keeps it.
inline CBoardDialog& OpenBoardDialog(CWinApp& app, std::unique_ptr<CBoardDialog>& holder)
{
    holder = std::make_unique<CBoardDialog>();
    app.m_pMainWnd = holder.get();
    [&] { QVERIFY(holder->Create()); }();
    holder->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(holder.get())); }();
    return *holder;
}

} // namespace gui_test
