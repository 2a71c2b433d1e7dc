// The system menu, the About box, and saving and loading positions through
// the file dialogs, on the offscreen platform.
#include "support/FileTestSupport.h"
#include "support/GuiTestSupport.h"

#include "platform/WinApp.h"
#include "ui/AboutDialog.h"
#include "ui/BoardDialog.h"
#include "platform/MessageBox.h"
#include "platform/SystemMenu.h"
#include "platform/WaitCursor.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <source_location>

using namespace zelvanto;

using namespace gui_test;

namespace {
CWinApp g_app;
}

class TestDialogs : public DialogFixture {
    Q_OBJECT

public:
    TestDialogs()
        : DialogFixture(g_app)
    {
    }

private:
    void AnswerFileDialog(const QString& path, const std::function<void()>& call,
                          std::source_location where = std::source_location::current())
    {
        gui_test::AnswerFileDialog(path, call, m_dialog.get(), where);
    }

private slots:
    void initTestCase() { WatchMessageBoxes(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    void systemMenuEntries()
    {
        CBoardDialog& dialog = OpenDialog();
        SystemMenu* menu = dialog.GetSystemMenu();
        QVERIFY(menu);
        const auto entries = menu->Entries();
        QList<unsigned> ids;
        for (const auto& e : entries)
            ids << e.id;
        QCOMPARE(ids,
                 QList<unsigned>(
                     {SC_RESTORE, SC_MOVE, SC_MINIMIZE, 0, SC_CLOSE, 0, ID_SYSMENU_EXPORT, 0, ID_SYSMENU_ABOUT}));
        QVERIFY(entries[5].separator);
        QCOMPARE(entries.back().text, QStringLiteral("バージョン情報 Zelvanto(&A)..."));

        // Without a text, neither the separator nor the entry is added; nor
        // is anything added to no menu at all.
        SystemMenu bare(&dialog);
        const size_t before = bare.Entries().size();
        AppendAboutEntry(&bare, QString());
        QCOMPARE(bare.Entries().size(), before);
        AppendAboutEntry(nullptr, QStringLiteral("x"));
    }

    void sysCommandMask_data()
    {
        QTest::addColumn<unsigned>("id");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("16 opens About") << 16u << "about";
        QTest::newRow("31 opens About") << 31u << "about";
        QTest::newRow("23 opens About") << 23u << "about";
        QTest::newRow("32 opens the export window, not About") << 32u << "export";
        QTest::newRow("33 goes to default processing") << 33u << "nothing";
        QTest::newRow("15 goes to default processing") << 15u << "nothing";
        QTest::newRow("close ends with IDCANCEL") << SC_CLOSE << "ends";
        QTest::newRow("minimise minimises") << SC_MINIMIZE << "minimised";
        QTest::newRow("restore on a normal window changes nothing") << SC_RESTORE << "nothing";
    }
    void sysCommandMask()
    {
        QFETCH(unsigned, id);
        QFETCH(QString, outcome);
        CBoardDialog& dialog = OpenDialog();
        int ended = -5;
        connect(&dialog, &QDialog::finished, this, [&](int r) { ended = r; });
        QString aboutCaption;
        QString otherCaption;
        bool mainDisabled = false;
        // Stands by in every row, so that an About box where none belongs is
        // answered (and caught below) rather than left to hang the test.
        const ModalAnswer about(
            "the About box",
            [&](QWidget* w) {
                (outcome == "about" ? aboutCaption : otherCaption) = w->windowTitle();
                mainDisabled = !dialog.isEnabled() || QApplication::activeModalWidget() == w;
                QTest::keyClick(w, Qt::Key_Escape);
            },
            &dialog, outcome == "about" || outcome == "export");
        dialog.OnSysCommand(id, 0);
        QCOMPARE(aboutCaption, outcome == "about" ? QStringLiteral("バージョン情報 Zelvanto") : QString());
        QCOMPARE(otherCaption, outcome == "export" ? QStringLiteral("図面の書き出し") : QString());
        QCOMPARE(mainDisabled, outcome == "about" || outcome == "export");
        QCOMPARE(ended, outcome == "ends" ? IDCANCEL : -5);
        QCOMPARE(dialog.isMinimized(), outcome == "minimised");
        QCOMPARE(dialog.Board()[0][0], kBlankPieceName);
    }

    void aboutBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("OK") << "ok" << IDOK;
        QTest::newRow("Enter") << "enter" << IDOK;
        QTest::newRow("Escape") << "escape" << IDCANCEL;
        QTest::newRow("close box") << "close" << IDCANCEL;
    }
    void aboutBox()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        CAboutDialog about;
        QVERIFY(about.Create());
        QCOMPARE(about.windowTitle(), QStringLiteral("バージョン情報 Zelvanto"));
        const auto& controls = about.Controls();
        QCOMPARE(controls.size(), size_t(4));
        auto* icon = qobject_cast<QLabel*>(controls[0]);
        QVERIFY(icon && !icon->pixmap().isNull());
        QCOMPARE(qobject_cast<QLabel*>(controls[1])->text(), QStringLiteral("Zelvanto Version 1.0"));
        QCOMPARE(qobject_cast<QLabel*>(controls[1])->textFormat(), Qt::PlainText);
        QVERIFY(!qobject_cast<QLabel*>(controls[2])->text().isEmpty());
        auto* ok = qobject_cast<QPushButton*>(about.GetDlgItem(IDOK));
        QVERIFY(ok->isDefault());
        for (QWidget* w : controls)
            QCOMPARE(w->focusPolicy() != Qt::NoFocus, w == ok);

        const ModalAnswer answer("the About box", [&](QWidget*) {
            if (how == "ok")
                QTest::mouseClick(ok, Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(&about, Qt::Key_Return);
            else if (how == "escape")
                QTest::keyClick(&about, Qt::Key_Escape);
            else
                about.close();
        });
        QCOMPARE(about.DoModal(), code);
    }

    void saveClearLoadRoundTrip()
    {
        CBoardDialog& dialog = OpenDialog();
        QTemporaryDir dir;
        const QString path = dir.filePath("局面"); // no extension is added
        // Lay out two pieces through the public handlers' data path.
        const_cast<BoardGrid&>(dialog.Board())[2][6] = "▲歩.PNG";
        const_cast<BoardGrid&>(dialog.Board())[4][0] = "";
        AnswerFileDialog(path, [&] { dialog.OnSavePosition(); });
        QVERIFY(m_messages.isEmpty());
        QVERIFY(QFile::exists(path));
        const BoardGrid saved = dialog.Board();

        dialog.OnClearBoard();
        QCOMPARE(dialog.Board()[2][6], kBlankPieceName);
        AnswerFileDialog(path, [&] { dialog.OnLoadPosition(); });
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(dialog.Board(), saved);
        QVERIFY(!dialog.CellButton(2, 6)->icon().isNull());
        QVERIFY(dialog.CellButton(4, 0)->icon().isNull());
    }

    void loadFailuresLeaveTheBoard_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a name typed for a file that does not exist") << "missing";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("UTF-16 with its mark") << "utf16";
        QTest::newRow("UTF-16 without a mark") << "utf16-unmarked";
    }
    void loadFailuresLeaveTheBoard()
    {
        QFETCH(QString, what);
        CBoardDialog& dialog = OpenDialog();
        QTemporaryDir dir;
        const QString path = dir.filePath(what == "missing"    ? "nothing-here.txt"
                                              : what == "fifo" ? "pipe"
                                                               : "utf16.txt");
        if (what == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // "▲玉.PNG" in UTF-16 LE, as a Windows editor may save it.
        const QByteArray utf16(reinterpret_cast<const char*>(QStringLiteral("▲玉.PNG\r\n").utf16()), 18);
        if (what == "utf16")
            file_test::WriteBytes(path, "\xff\xfe" + utf16);
        else if (what == "utf16-unmarked")
            file_test::WriteBytes(path, utf16);
        const_cast<BoardGrid&>(dialog.Board())[0][0] = "▲玉.PNG";
        const BoardGrid before = dialog.Board();
        AnswerFileDialog(path, [&] { dialog.OnLoadPosition(); });
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].startsWith("ファイルを開けませんでした : "));
        QVERIFY(m_messages[0].endsWith(QFileInfo(path).fileName()));
        QCOMPARE(dialog.Board(), before);
    }

    // A load reads and decodes the whole file and refreshes the squares on
    // the thread that draws the window: the wait cursor is up meanwhile (and
    // gone before any message, which the fixture checks), the file dialog
    // before it is answered under the usual cursor.
    void waitCursorWhileAPositionLoads()
    {
        CBoardDialog& dialog = OpenDialog();
        QTemporaryDir dir;
        const QString path = dir.filePath("pos.txt");
        AnswerFileDialog(path, [&] { dialog.OnSavePosition(); });
        int shown = 0;
        SetWaitCursorObserver([&] {
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QVERIFY(!QApplication::activeModalWidget()); // the file dialog is gone
            ++shown;
        });
        AnswerFileDialog(path, [&] { dialog.OnLoadPosition(); });
        AnswerFileDialog(dir.filePath("missing.txt"), [&] { dialog.OnLoadPosition(); });
        AnswerFileDialog(QString(), [&] { dialog.OnLoadPosition(); }); // cancelled: no work
        SetWaitCursorObserver({});
        QCOMPARE(shown, 2);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(m_messages, QStringList({"ファイルを開けませんでした : " + dir.filePath("missing.txt")}));
    }

    void saveAsksBeforeOverwriting_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Yes replaces the file") << true;
        QTest::newRow("No keeps it and the dialog stays open") << false;
    }
    void saveAsksBeforeOverwriting()
    {
        QFETCH(bool, confirm);
        CBoardDialog& dialog = OpenDialog();
        QTemporaryDir dir;
        const QString path = dir.filePath("old.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
        old.close();
        bool asked = false;
        const ModalAnswer answer(
            "the file dialog",
            [&](QWidget* w) {
                auto* files = qobject_cast<QFileDialog*>(w);
                QVERIFY(files);
                const ModalAnswer replace(
                    "the question whether to replace the file",
                    [&](QWidget* question) {
                        asked = qobject_cast<QMessageBox*>(question) != nullptr;
                        auto* box = qobject_cast<QMessageBox*>(question);
                        if (!box)
                            return; // closed by the answer; asked stays false
                        QTest::mouseClick(box->button(confirm ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
                    },
                    files);
                SelectFile(files, path);
                QMetaObject::invokeMethod(files, "accept");
                if (files->isVisible())
                    files->reject();
            },
            &dialog);
        dialog.OnSavePosition();
        QVERIFY(asked);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(QFileInfo(path).size(), confirm ? qint64(810) : qint64(4));
    }

    void failedSavesAreReported()
    {
        CBoardDialog& dialog = OpenDialog();
        QTemporaryDir dir;
        // A position into a folder that does not exist.
        const QString path = dir.filePath("no-such-folder/pos.txt");
        AnswerFileDialog(path, [&] { dialog.OnSavePosition(); });
        QCOMPARE(m_messages, QStringList({"ファイルを保存できませんでした : " + path}));
        QVERIFY(!QFileInfo::exists(path));

        // A first name that begins with U+FEFF: a load would lose it.
        m_messages.clear();
        const QString marked = dir.filePath("marked.txt");
        const std::string first = dialog.Board()[0][0];
        const_cast<BoardGrid&>(dialog.Board())[0][0] = "\xef\xbb\xbf▲玉.PNG";
        AnswerFileDialog(marked, [&] { dialog.OnSavePosition(); });
        QCOMPARE(m_messages, QStringList({"ファイルを保存できませんでした : " + marked}));
        QVERIFY(!QFileInfo::exists(marked));
        const_cast<BoardGrid&>(dialog.Board())[0][0] = first;

        // A diagram whose name is held by a folder.
        m_messages.clear();
        QVERIFY(QDir().mkpath(AppDir() + "vesk0000.png"));
        dialog.OnCreateDiagram();
        QCOMPARE(m_messages, QStringList({"盤面画像を保存できませんでした"}));
        QVERIFY(QDir().rmdir(AppDir() + "vesk0000.png"));
        QCOMPARE(dialog.Board()[0][0], kBlankPieceName);
    }

    void cancelledFileDialogsDoNothing()
    {
        CBoardDialog& dialog = OpenDialog();
        const BoardGrid before = dialog.Board();
        AnswerFileDialog(QString(), [&] { dialog.OnSavePosition(); });
        AnswerFileDialog(QString(), [&] { dialog.OnLoadPosition(); });
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(dialog.Board(), before);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
