// Shared fixtures for the dialog tests: the bundled set laid beside the test
// executable (where the program looks for its files), the main dialog with the
// message boxes it shows, and answering a modal window from inside its nested
// event loop without ever waiting on it for good.
#pragma once

#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "ui/BoardDialog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <source_location>

class QFileDialog;
class QWidget;

namespace zelvanto {

namespace gui_test {

// The test executable's folder, ending in '/': the program's folder in a test.
QString AppDir();

// Copies board.png, pieces.map and image/ from the build's program folder beside the
// test executable, replacing whatever an earlier test left there, and
// removes diagrams from earlier runs.
void LayBundledSet();

// Chooses path in a file dialog as QFileDialog::selectFile() does, at any
// moment: selectFile() leaves the name field alone while that has the focus,
// which it gets once the dialog is active, and the dialog then accepts the
// folder instead of the file. So whether an answer worked would depend on
// how soon it came.
void SelectFile(QFileDialog* dialog, const QString& path);

// How long a helper waits for a modal window to come, and for it to go once
// it has been answered, before it gives up and fails the test.
inline constexpr int kModalPatienceMs = 5000;
// The end code of a window the helper had to close itself; no button gives it.
inline constexpr int kClosedByWatchdog = -9;

// Answers the next modal window: calls action with the first modal window
// other than notThis that is up while this object lives. `what` names the
// window in failure messages ("the file dialog").
//
// It never lets a test hang on the window. Should the window still be open
// once action has returned, after a check in it failed, or kModalPatienceMs
// later, it is closed with kClosedByWatchdog and the test fails. Should none
// come within kModalPatienceMs while events are processed, or none at all
// before this object goes, the test fails naming what was waited for, unless
// mustAppear is false: then the answer only stands by for a window that
// should not come, so that one that does is answered instead of hanging the
// test.
//
// Make it just before the call that opens the window, in a scope that ends
// once that call has returned.
class [[nodiscard]] ModalAnswer {
public:
    ModalAnswer(const QString& what, std::function<void(QWidget*)> action, QWidget* notThis = nullptr,
                bool mustAppear = true, std::source_location where = std::source_location::current());
    ~ModalAnswer();
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

private:
    void Poll();
    void WatchdogFired();
    void Close(const QString& why);
    void Report(const QString& message) const;

    QString m_what;
    std::function<void(QWidget*)> m_action;
    QWidget* m_notThis;
    bool m_mustAppear;
    std::source_location m_where;
    QElapsedTimer m_since;
    QTimer m_poll;
    QTimer m_watchdog;
    QPointer<QWidget> m_window;
    bool m_found = false;
    bool m_gaveUp = false;
};

// Runs call, answering the file dialog it opens with path, or cancelling it
// when path is empty. notThis is the window that call runs in.
void AnswerFileDialog(const QString& path, const std::function<void()>& call, QWidget* notThis,
                      std::source_location where = std::source_location::current());

// The state every dialog test shares: the main dialog as the program shows
// it, and the text of every message box it showed. A test class derives from
// it and calls WatchMessageBoxes() from initTestCase(), StartTest() from
// init() and EndTest() from cleanup().
class DialogFixture : public QObject {
    Q_OBJECT

protected:
    explicit DialogFixture(CWinApp& app);

    // The main dialog as the program shows it: built from its template, made
    // the application's main window, on screen; m_dialog keeps it.
    CBoardDialog& OpenDialog();

    // OpenDialog, and the dialog the active window, so that keys reach it.
    CBoardDialog& OpenActiveDialog();

    // From now on every message box is recorded in m_messages instead of
    // being shown, and check (if any) runs on each. A box that would come
    // while the wait cursor is up fails the test.
    void WatchMessageBoxes(std::function<void(const MessageBoxRecord&)> check = {});

    // The bundled set laid afresh, no messages yet.
    void StartTest();

    // The main dialog gone, and no longer the main window.
    void EndTest();

    CWinApp& m_app;
    std::unique_ptr<CBoardDialog> m_dialog;
    QStringList m_messages;
};

} // namespace gui_test

} // namespace zelvanto
