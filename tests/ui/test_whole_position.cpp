// The main window keeps the whole position a notation gives, not just its
// 81 names: through a paste, a drop and 読み込み, what クリア, a changed
// square and a layout do to it, Ctrl+Shift+C writing it back, and a
// notation file that 読み込み cannot read. On the offscreen platform.
#include "support/FileTestSupport.h"
#include "support/GuiTestSupport.h"

#include "ui/VeskSelect.h"

#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace zelvanto;

using namespace gui_test;

namespace {

CWinApp g_app;

const QString kHands = QStringLiteral("持ち駒は盤面に表示されません");

// A game of three moves that ends with 先手's bishop taking 後手's.
const QByteArray kGame = QStringLiteral("先手：青山\n"
                                        "後手：黒田\n"
                                        "手合割：平手\n"
                                        "手数----指手---------消費時間--\n"
                                        "   1 ７六歩(77)\n"
                                        "   2 ３四歩(33)\n"
                                        "   3 ２二角成(88)\n")
                             .toUtf8();
// The opening position, 後手 to move at move 45, with pieces in both hands.
const QByteArray kSfen = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w BSP2p 45";

// What kGame ends in, written out by hand.
PositionFacts GameFacts()
{
    PositionFacts facts;
    facts.known = true;
    facts.hands[0][HandIndex(Kind::Bishop)] = 1;
    facts.sideToMove = Side::Second;
    facts.moveNumber = 4;
    Move last;
    last.from = SquareOf(8, 8);
    last.to = SquareOf(2, 2);
    last.promote = true;
    facts.lastMove = last;
    facts.firstPlayer = "青山";
    facts.secondPlayer = "黒田";
    return facts;
}

PositionFacts SfenFacts()
{
    PositionFacts facts;
    facts.known = true;
    facts.hands[0][HandIndex(Kind::Bishop)] = 1;
    facts.hands[0][HandIndex(Kind::Silver)] = 1;
    facts.hands[0][HandIndex(Kind::Pawn)] = 1;
    facts.hands[1][HandIndex(Kind::Pawn)] = 2;
    facts.sideToMove = Side::Second;
    facts.moveNumber = 45;
    return facts;
}

// The facts compared field by field, so that a failure says which one; of
// the last move, where it came from and went and whether it promoted.
void CompareFacts(const PositionFacts& actual, const PositionFacts& expected)
{
    QCOMPARE(actual.known, expected.known);
    QCOMPARE(actual.hands, expected.hands);
    QCOMPARE(actual.sideToMove, expected.sideToMove);
    QCOMPARE(actual.moveNumber, expected.moveNumber);
    QCOMPARE(actual.lastMove.has_value(), expected.lastMove.has_value());
    if (expected.lastMove) {
        QCOMPARE(actual.lastMove->from, expected.lastMove->from);
        QCOMPARE(actual.lastMove->to, expected.lastMove->to);
        QCOMPARE(actual.lastMove->promote, expected.lastMove->promote);
    }
    QCOMPARE(actual.firstPlayer, expected.firstPlayer);
    QCOMPARE(actual.secondPlayer, expected.secondPlayer);
}

// The 81-line layout: every square blank but (3, 3), one name a line.
QByteArray Layout(int lines = kCellCount)
{
    QByteArray text;
    for (int n = 0; n < lines; ++n)
        text += n == CellNumber(3, 3) ? "▲金.PNG\r\n" : "空白.PNG\r\n";
    return text;
}

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

} // namespace

Q_DECLARE_METATYPE(zelvanto::PositionFacts)

class TestWholePosition : public DialogFixture {
    Q_OBJECT

public:
    TestWholePosition()
        : DialogFixture(g_app)
    {
    }

private:
    // A file beside the test, holding bytes.
    static QString Written(const QString& name, const QByteArray& bytes)
    {
        const QString path = AppDir() + name;
        file_test::WriteBytes(path, bytes);
        return path;
    }

    // Brings bytes to the window the way `how` says: "paste", "drop" or
    // "load" (読み込み of a file named name).
    void Bring(CBoardDialog& dialog, const QString& how, const QByteArray& bytes, const QString& name)
    {
        if (how == "paste") {
            Clipboard()->setText(QString::fromUtf8(bytes));
            dialog.OnPastePosition();
        } else if (how == "drop") {
            dialog.OnDropFiles({Written(name, bytes)});
        } else {
            const QString path = Written(name, bytes);
            AnswerFileDialog(
                path, [&] { dialog.OnLoadPosition(); }, &dialog);
        }
    }

    // Clicks the square and chooses item in the piece selection (OK), or
    // cancels it when item is empty.
    void ChooseOnSquare(CBoardDialog& dialog, int column, int row, const QString& item)
    {
        const ModalAnswer answer(
            "the piece selection",
            [item](QWidget* w) {
                auto* select = qobject_cast<CVeskSelect*>(w);
                QVERIFY(select);
                if (item.isEmpty()) {
                    QTest::mouseClick(select->GetDlgItem(IDCANCEL), Qt::LeftButton);
                    return;
                }
                const auto found = select->m_pieceList->findItems(item, Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                select->m_pieceList->setCurrentItem(found.first());
                QTest::mouseClick(select->GetDlgItem(IDOK), Qt::LeftButton);
            },
            &dialog);
        dialog.OnCellClicked(column, row);
    }

private slots:
    void initTestCase() { WatchMessageBoxes(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    // Every way in keeps what the notation says beside the board.
    void notationKeptWhole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name"); // the file's, for a drop or 読み込み
        QTest::addColumn<PositionFacts>("facts");
        QTest::addColumn<QString>("square22"); // what stands on ２二
        for (const char* how : {"paste", "drop", "load"}) {
            QTest::addRow("%s a KIF game", how)
                << QString(how) << kGame << QStringLiteral("game.kif") << GameFacts() << QStringLiteral("▲馬.PNG");
            QTest::addRow("%s an SFEN with hands", how)
                << QString(how) << kSfen << QStringLiteral("hands.txt") << SfenFacts() << QStringLiteral("△角.PNG");
        }
        // Known by its content alone: no extension says KIF.
        QTest::newRow("load a KIF game named .txt")
            << "load" << kGame << QStringLiteral("game.txt") << GameFacts() << QStringLiteral("▲馬.PNG");
    }
    void notationKeptWhole()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(PositionFacts, facts);
        QFETCH(QString, square22);
        CBoardDialog& dialog = OpenActiveDialog();
        Bring(dialog, how, bytes, name);
        // The board still cannot show the hands, and says so.
        QCOMPARE(m_messages, QStringList({kHands}));
        QCOMPARE(dialog.Board()[7][1], square22.toStdString());
        CompareFacts(dialog.Facts(), facts);
        QFile::remove(AppDir() + name);
    }

    // What each change does to the facts of a game just pasted.
    void whatChangesThePosition_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("kept"); // "all", "all but the last move", "none"
        QTest::addColumn<QStringList>("messages"); // after the paste's
        const QStringList none;
        const QString opened = "ファイルを開けませんでした : " + AppDir() + "%1";
        QTest::newRow("クリア") << "clear"
                                << "none" << none;
        QTest::newRow("a square changed") << "edit"
                                          << "all but the last move" << none;
        QTest::newRow("a square given the picture it had") << "same"
                                                           << "all" << none;
        QTest::newRow("the piece selection cancelled") << "cancel"
                                                       << "all" << none;
        QTest::newRow("a layout pasted") << "paste layout"
                                         << "none" << none;
        QTest::newRow("a layout dropped") << "drop layout"
                                          << "none" << none;
        QTest::newRow("a layout loaded") << "load layout"
                                         << "none" << none;
        QTest::newRow("a text that is no position pasted")
            << "paste word"
            << "all" << QStringList({QStringLiteral("クリップボードの内容は局面ではありません")});
        QTest::newRow("a broken KIF loaded") << "load broken"
                                             << "all" << QStringList({opened.arg("broken.kif")});
    }
    void whatChangesThePosition()
    {
        QFETCH(QString, change);
        QFETCH(QString, kept);
        QFETCH(QStringList, messages);
        CBoardDialog& dialog = OpenActiveDialog();
        Bring(dialog, "paste", kGame, {});
        m_messages.clear();
        if (change == "clear")
            dialog.OnClearBoard();
        else if (change == "edit")
            ChooseOnSquare(dialog, 4, 4, "▲金.PNG");
        else if (change == "same")
            ChooseOnSquare(dialog, 7, 1, "▲馬.PNG");
        else if (change == "cancel")
            ChooseOnSquare(dialog, 4, 4, {});
        else if (change == "paste layout")
            Bring(dialog, "paste", Layout(), {});
        else if (change == "drop layout")
            Bring(dialog, "drop", Layout(), "layout.txt");
        else if (change == "load layout")
            Bring(dialog, "load", Layout(), "layout.txt");
        else if (change == "paste word")
            Bring(dialog, "paste", "こんにちは", {});
        else if (change == "load broken")
            Bring(dialog, "load", "手合割：平手\n   1 ７六歩(55)\n", "broken.kif");
        QCOMPARE(m_messages, messages);
        PositionFacts expected = GameFacts();
        if (kept == "none")
            expected = PositionFacts();
        else if (kept == "all but the last move")
            expected.lastMove.reset();
        CompareFacts(dialog.Facts(), expected);
        QFile::remove(AppDir() + "layout.txt");
        QFile::remove(AppDir() + "broken.kif");
    }

    // Ctrl+Shift+C writes the side to move, the hands and the move number
    // the window knows, with the board as it stands; pasted back, the copy
    // gives the same position.
    void copyWholePosition_data()
    {
        QTest::addColumn<QByteArray>("text"); // pasted first
        QTest::addColumn<QString>("change"); // then done to the board
        QTest::addColumn<QString>("expected");
        QTest::newRow("SFEN with hands") << kSfen << QString() << QString::fromUtf8(kSfen);
        QTest::newRow("SFEN with hands, a square changed")
            << kSfen << "edit"
            << QStringLiteral("lnsgkgsnl/1r5b1/ppppppppp/9/4G4/9/PPPPPPPPP/1B5R1/LNSGKGSNL w BSP2p 45");
        QTest::newRow("a KIF game's last position")
            << kGame << QString()
            << QStringLiteral("lnsgkgsnl/1r5+B1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL w B 4");
        QTest::newRow("SFEN with hands, then cleared") << kSfen << "clear" << QStringLiteral("9/9/9/9/9/9/9/9/9 b - 1");
        QTest::newRow("SFEN with hands, then a layout")
            << kSfen << "layout" << QStringLiteral("9/9/9/3G5/9/9/9/9/9 b - 1");
    }
    void copyWholePosition()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        CBoardDialog& dialog = OpenActiveDialog();
        Bring(dialog, "paste", text, {});
        if (change == "edit")
            ChooseOnSquare(dialog, 4, 4, "▲金.PNG");
        else if (change == "clear")
            dialog.OnClearBoard();
        else if (change == "layout")
            Bring(dialog, "paste", Layout(), {});
        // The pasted text is no longer there to pass for the copy, and the
        // window has the keys again once the piece selection has gone.
        Clipboard()->setText("not copied");
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Clipboard()->text(), expected);

        const BoardGrid board = dialog.Board();
        const PositionFacts facts = dialog.Facts();
        dialog.OnClearBoard();
        QTest::keyClick(&dialog, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(dialog.Board() == board);
        QCOMPARE(dialog.Facts().hands, facts.hands);
        QCOMPARE(dialog.Facts().sideToMove, facts.sideToMove);
        QCOMPARE(dialog.Facts().moveNumber, facts.moveNumber);
    }

    // 読み込み takes a notation when its name or its content says it is
    // one, and any other file by the layout's rules, as it always did.
    void load_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: the bundled example, as 保存 wrote it
        QTest::addColumn<bool>("opened"); // false: the message, and nothing changed
        QTest::addColumn<QStringList>("probes"); // names expected on (3, 3), (4, 8), (8, 8)
        const QByteArray broken = QStringLiteral("手合割：平手\n   1 ７六歩(77)\n   2 ３四歩(55)\n").toUtf8();
        QTest::newRow("a broken KIF") << "broken.kif" << broken << false << QStringList();
        QTest::newRow("a broken KIF named .txt: never 81 names") << "broken.txt" << broken << false << QStringList();
        QTest::newRow("an SFEN file whose board is short")
            << "short.sfen" << QByteArray("lnsgkgsnl/9 b - 1") << false << QStringList();
        QTest::newRow("a layout as 保存 writes it (CP932)")
            << "hirate.txt" << QByteArray() << true << QStringList({"空白.PNG", "▲玉.PNG", "▲香.PNG"});
        QTest::newRow("a layout in UTF-8")
            << "utf8.txt" << Layout() << true << QStringList({"▲金.PNG", "空白.PNG", "空白.PNG"});
        QTest::newRow("a layout of 90 lines: the first 81")
            << "long.txt" << Layout(90) << true << QStringList({"▲金.PNG", "空白.PNG", "空白.PNG"});
        QTest::newRow("a short layout: empty names after it")
            << "short.txt" << Layout(31) << true << QStringList({"▲金.PNG", "", ""});
        QTest::newRow("Ctrl-Z ends the text, and the KIF after it is not read")
            << "ctrlz.txt" << Layout(31) + "\x1a" + kGame << true << QStringList({"▲金.PNG", "", ""});
        QTest::newRow("a file of no position: empty names")
            << "note.txt" << QByteArray("買い物\n") << true << QStringList({"", "", ""});
    }
    void load()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opened);
        QFETCH(QStringList, probes);
        CBoardDialog& dialog = OpenActiveDialog();
        Bring(dialog, "paste", kSfen, {});
        m_messages.clear();
        const BoardGrid before = dialog.Board();
        const PositionFacts facts = dialog.Facts();
        const QString path = AppDir() + name;
        if (bytes.isEmpty())
            QFile::copy(qEnvironmentVariable("ZELVANTO_SOURCE_DIR") + "/res/examples/hirate.txt", path);
        else
            file_test::WriteBytes(path, bytes);
        AnswerFileDialog(
            path, [&] { dialog.OnLoadPosition(); }, &dialog);
        if (!opened) {
            QCOMPARE(m_messages, QStringList({"ファイルを開けませんでした : " + path}));
            QVERIFY(dialog.Board() == before);
            QVERIFY(dialog.Facts() == facts);
        } else {
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(dialog.Board()[3][3], probes[0].toStdString());
            QCOMPARE(dialog.Board()[4][8], probes[1].toStdString());
            QCOMPARE(dialog.Board()[8][8], probes[2].toStdString());
            QVERIFY(!dialog.Facts().known);
        }
        QFile::remove(path);
    }
};

QTEST_MAIN(TestWholePosition)
#include "test_whole_position.moc"
