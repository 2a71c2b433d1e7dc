// Shared fixtures for the dialog tests.
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QWidget>
#include <QtTest>

namespace zelvanto {

namespace gui_test {

QString AppDir() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

void LayBundledSet()
{
    const QString from = qEnvironmentVariable("ZELVANTO_BIN_DIR") + QLatin1Char('/');
    const QString to = AppDir();
    QDir(to + "image").removeRecursively();
    QDir().mkpath(to + "image");
    for (const char* file : {"board.png", "pieces.map"}) {
        QFile::remove(to + file);
        QFile::copy(from + file, to + file);
    }
    const QDir images(from + "image");
    for (const QString& name : images.entryList(QDir::Files))
        QFile::copy(images.filePath(name), to + "image/" + name);
    const QDir dir(to);
    for (const QString& name : dir.entryList({"vesk*.png"}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

void SelectFile(QFileDialog* dialog, const QString& path)
{
    if (QWidget* focus = dialog->focusWidget())
        focus->clearFocus();
    dialog->selectFile(path);
}

void AnswerFileDialog(const QString& path, const std::function<void()>& call, QWidget* notThis,
                      std::source_location where)
{
    const ModalAnswer answer(
        "the file dialog",
        [path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            QVERIFY(dialog->nameFilters().isEmpty() || dialog->nameFilters() == QStringList("All Files (*)"));
            QCOMPARE(dialog->defaultSuffix(), QString());
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            SelectFile(dialog, path);
            QMetaObject::invokeMethod(dialog, "accept");
            if (dialog->isVisible()) { // it went into a folder instead
                dialog->reject();
                QFAIL("the file dialog did not accept the path");
            }
        },
        notThis, true, where);
    call();
}

ModalAnswer::ModalAnswer(const QString& what, std::function<void(QWidget*)> action, QWidget* notThis, bool mustAppear,
                         std::source_location where)
    : m_what(what)
    , m_action(std::move(action))
    , m_notThis(notThis)
    , m_mustAppear(mustAppear)
    , m_where(where)
{
    m_since.start();
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { Poll(); });
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, &m_watchdog, [this] { WatchdogFired(); });
    m_poll.start(0); // at once, then every 10 ms
}

ModalAnswer::~ModalAnswer()
{
    m_poll.stop();
    m_watchdog.stop();
    if (m_window && m_window->isVisible())
        Close("when its answer went out of scope");
    else if (!m_found && !m_gaveUp && m_mustAppear)
        Report(QString("%1 never appeared").arg(m_what));
}

void ModalAnswer::Poll()
{
    m_poll.setInterval(10);
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != m_notThis && modal->isVisible()) {
        m_poll.stop();
        m_window = modal;
        if (m_gaveUp) { // too late to be answered, but not left to hang the test
            Close("after the wait for it had been given up");
            return;
        }
        m_found = true;
        // The action may fail a check and return early, leaving the window
        // up and its nested event loop running: that would hang the test.
        m_action(modal);
        if (m_window && m_window->isVisible()) {
            if (QTest::currentTestFailed())
                Close("after a check failed while answering it");
            else
                m_watchdog.start(kModalPatienceMs);
        }
        return;
    }
    if (m_mustAppear && !m_gaveUp && m_since.elapsed() >= kModalPatienceMs) {
        m_gaveUp = true;
        Report(QString("gave up waiting for %1: no modal window came within %2 s")
                   .arg(m_what)
                   .arg(kModalPatienceMs / 1000));
    }
}

void ModalAnswer::WatchdogFired()
{
    if (m_window && m_window->isVisible())
        Close(QString("%1 s after it was answered").arg(kModalPatienceMs / 1000));
}

void ModalAnswer::Close(const QString& why)
{
    QWidget* window = m_window;
    m_window = nullptr;
    Report(QString("%1 was still open %2; closed it").arg(m_what, why));
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(kClosedByWatchdog);
    else
        window->close();
}

// The first failure of a test is the one that explains it; anything found
// after that is logged beside it rather than reported as a second failure.
void ModalAnswer::Report(const QString& message) const
{
    if (QTest::currentTestFailed())
        qWarning("%s", qPrintable(message));
    else
        QTest::qFail(qPrintable(message), m_where.file_name(), static_cast<int>(m_where.line()));
}

DialogFixture::DialogFixture(CWinApp& app)
    : m_app(app)
{
}

CBoardDialog& DialogFixture::OpenDialog()
{
    m_dialog = std::make_unique<CBoardDialog>();
    m_app.m_pMainWnd = m_dialog.get();
    [&] { QVERIFY(m_dialog->Create()); }();
    m_dialog->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get())); }();
    return *m_dialog;
}

CBoardDialog& DialogFixture::OpenActiveDialog()
{
    CBoardDialog& dialog = OpenDialog();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&dialog)); }();
    return dialog;
}

void DialogFixture::WatchMessageBoxes(std::function<void(const MessageBoxRecord&)> check)
{
    SetMessageBoxObserver([this, check](const MessageBoxRecord& r) {
        m_messages << r.text;
        // What a message says comes after the work: the wait cursor is gone.
        QVERIFY2(!QGuiApplication::overrideCursor(), qPrintable("under a wait cursor: " + r.text));
        if (check)
            check(r);
    });
}

void DialogFixture::StartTest()
{
    LayBundledSet();
    m_messages.clear();
}

void DialogFixture::EndTest()
{
    m_app.m_pMainWnd = nullptr;
    m_dialog.reset();
}

} // namespace gui_test

} // namespace zelvanto
