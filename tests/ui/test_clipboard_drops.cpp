// The main window and the world outside it: the diagram and the position
// copied to the clipboard, positions pasted from it and files dropped on the
// window, on the offscreen platform.
#include "support/FileTestSupport.h"
#include "support/GuiTestSupport.h"

#include "platform/WaitCursor.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

using namespace zelvanto;

using namespace gui_test;

namespace {

CWinApp g_app;

const QString kNotAPosition = QStringLiteral("クリップボードの内容は局面ではありません");
const QString kHands = QStringLiteral("持ち駒は盤面に表示されません");
const QString kStartSfen = QStringLiteral("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");

// A square and the picture expected on it.
struct Probe {
    int column;
    int row;
    QString name;
};
using Probes = QList<Probe>;

// The 81-line layout: every square blank but the ones given, one name a line.
QString Layout(const Probes& probes, int lines = kCellCount)
{
    QStringList names(lines, QStringLiteral("空白.PNG"));
    for (const Probe& p : probes)
        names[CellNumber(p.column, p.row)] = p.name;
    return names.join('\n') + '\n';
}

int PiecesOn(const BoardGrid& board)
{
    int pieces = 0;
    for (int n = 0; n < kCellCount; ++n) {
        const Cell c = CellFromNumber(n);
        pieces += board[c.column][c.row] != kBlankPieceName;
    }
    return pieces;
}

// Whatever the board holds, every button shows what the catalogue has for it.
void CheckButtonsFollowBoard(const CBoardDialog& dialog)
{
    for (int n = 0; n < kCellCount; ++n) {
        const Cell c = CellFromNumber(n);
        const std::string& name = dialog.Board()[c.column][c.row];
        const bool catalogued = QFile::exists(AppDir() + "image/" + QString::fromStdString(name)) && !name.empty();
        QCOMPARE(!dialog.CellButton(c.column, c.row)->icon().isNull(), catalogued);
    }
}

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

} // namespace

Q_DECLARE_METATYPE(Probes)

class TestClipboardDrops : public DialogFixture {
    Q_OBJECT

public:
    TestClipboardDrops()
        : DialogFixture(g_app)
    {
    }

private:
    // A board that no failing paste or drop could produce by accident.
    void LayKnownBoard(CBoardDialog& dialog)
    {
        Clipboard()->setText(Layout({{3, 3, "▲金.PNG"}, {5, 7, "△と.PNG"}}));
        dialog.OnPastePosition();
        QCOMPARE(dialog.Board()[3][3], std::string("▲金.PNG"));
        QVERIFY(m_messages.isEmpty());
    }

    // Sends a drag of mime onto target, as the window system would, and the
    // drop that ends it; then lets the queued loading run.
    static void Drop(QWidget* target, const QMimeData& mime)
    {
        const QPointF at = QRectF(target->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCoreApplication::processEvents();
    }

    static void DropFiles(QWidget* target, const QStringList& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        Drop(target, mime);
    }

private slots:
    void initTestCase() { WatchMessageBoxes(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    // Ctrl+C: the PNG 画像作成 writes, on the clipboard instead of in a file.
    void copyDiagram()
    {
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(QDir(AppDir()).entryList({"vesk*.png"}).isEmpty());
        const QMimeData* copied = Clipboard()->mimeData();
        QVERIFY(copied && copied->hasFormat("image/png"));
        const QByteArray png = copied->data("image/png");

        dialog.OnCreateDiagram();
        QCOMPARE(m_messages, QStringList({"画像ファイルを出力しました : " + AppDir() + "vesk0000.png"}));
        QFile written(AppDir() + "vesk0000.png");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(png, written.readAll());
        const QImage picture = QImage::fromData(png, "PNG");
        QVERIFY(!picture.isNull());
        QCOMPARE(picture, QImage(AppDir() + "vesk0000.png"));
        // The pieces are in it: ▲金 is drawn at (2 + 12·3, 10 + 12·3).
        QCOMPARE(picture.copy(38, 46, 12, 12).convertToFormat(QImage::Format_RGB32),
                 QImage(AppDir() + "image/▲金.PNG").convertToFormat(QImage::Format_RGB32));

        // Without a board the clipboard is left alone and no number is used.
        m_messages.clear();
        Clipboard()->setText("kept");
        QFile::remove(AppDir() + "board.png");
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(m_messages, QStringList({"盤面画像を開けませんでした"}));
        QCOMPARE(Clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(QDir(AppDir()).entryList({"vesk*.png"}), QStringList({"vesk0000.png"}));
    }

    // Ctrl+Shift+C: SFEN when the map names every square, else the layout.
    void copyPosition_data()
    {
        QTest::addColumn<QString>("board"); // pasted first
        QTest::addColumn<bool>("withMap");
        QTest::addColumn<QString>("expected");
        const QString start = QStringLiteral("position startpos");
        QTest::newRow("start position as SFEN") << start << true << kStartSfen;
        QTest::newRow("cleared board as SFEN") << Layout({}) << true << QStringLiteral("9/9/9/9/9/9/9/9/9 b - 1");
        QTest::newRow("promoted and lower case pieces")
            << Layout({{0, 0, "△成銀.PNG"}, {8, 8, "▲龍.PNG"}, {4, 4, "△と.PNG"}}) << true
            << QStringLiteral("+s8/9/9/9/4+p4/9/9/9/8+R b - 1");
        const QString unmapped = Layout({{2, 6, "自作.PNG"}, {4, 0, "△玉.PNG"}});
        QTest::newRow("a picture the map does not name: the layout") << unmapped << true << unmapped;
        QTest::newRow("an empty name: the layout") << Layout({{1, 1, ""}}) << true << Layout({{1, 1, ""}});
        QTest::newRow("no map: the layout") << Layout({{4, 0, "△玉.PNG"}}) << false << Layout({{4, 0, "△玉.PNG"}});
    }
    void copyPosition()
    {
        QFETCH(QString, board);
        QFETCH(bool, withMap);
        QFETCH(QString, expected);
        CBoardDialog& dialog = OpenActiveDialog();
        Clipboard()->setText(board);
        dialog.OnPastePosition();
        QVERIFY(m_messages.isEmpty());
        if (!withMap)
            QVERIFY(QFile::remove(AppDir() + "pieces.map"));
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Clipboard()->text(), expected);
        QVERIFY(!Clipboard()->mimeData()->hasFormat("image/png"));
        // What was copied pastes back as the same board.
        const BoardGrid before = dialog.Board();
        dialog.OnClearBoard();
        QTest::keyClick(&dialog, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(dialog.Board() == before);
    }

    // Ctrl+V with each notation, and with texts that are no position.
    void paste_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Probes>("probes");
        QTest::addColumn<int>("pieces"); // -1: the board is left as it was
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::newRow("SFEN") << kStartSfen
                              << Probes{{0, 0, "△香.PNG"}, {4, 8, "▲玉.PNG"}, {7, 7, "▲飛.PNG"}, {1, 7, "▲角.PNG"}}
                              << 40 << none;
        QTest::newRow("USI with moves, the last position")
            << "position startpos moves 7g7f 3c3d\n"
            << Probes{{2, 5, "▲歩.PNG"}, {2, 6, "空白.PNG"}, {6, 3, "△歩.PNG"}, {6, 2, "空白.PNG"}} << 40 << none;
        QTest::newRow("BOD") << QStringLiteral("後手の持駒：なし\n"
                                               "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
                                               "+---------------------------+\n"
                                               "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ ・ ・|三\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n"
                                               "| ・ ・ ・ ・ ・ ・ ・ 龍 ・|八\n"
                                               "| ・ ・ ・ ・ 玉 ・ ・ ・ ・|九\n"
                                               "+---------------------------+\n"
                                               "先手の持駒：なし\n")
                             << Probes{{4, 0, "△玉.PNG"}, {4, 8, "▲玉.PNG"}, {7, 7, "▲龍.PNG"}} << 3 << none;
        QTest::newRow("KIF record, the last position")
            << QStringLiteral("手合割：平手\n"
                              "手数----指手---------消費時間--\n"
                              "   1 ７六歩(77)\n"
                              "   2 ３四歩(33)\n"
                              "   3 ２六歩(27)\n")
            << Probes{{2, 5, "▲歩.PNG"}, {6, 3, "△歩.PNG"}, {7, 5, "▲歩.PNG"}, {7, 6, "空白.PNG"}} << 40 << none;
        QTest::newRow("CSA record") << "V2.2\nPI\n+\n+7776FU\n-3334FU\n"
                                    << Probes{{2, 5, "▲歩.PNG"}, {6, 3, "△歩.PNG"}, {6, 2, "空白.PNG"}} << 40 << none;
        QTest::newRow("KI2 record") << QStringLiteral("▲７六歩 △３四歩\n")
                                    << Probes{{2, 5, "▲歩.PNG"}, {6, 3, "△歩.PNG"}, {6, 2, "空白.PNG"}} << 40 << none;
        QTest::newRow("JKF record")
            << QStringLiteral(
                   R"({"header":{},"moves":[{},{"move":{"color":0,"piece":"FU","from":{"x":7,"y":7},"to":{"x":7,"y":6}}}]})")
            << Probes{{2, 5, "▲歩.PNG"}, {2, 6, "空白.PNG"}} << 40 << none;
        QTest::newRow("81-line layout, names the map does not know")
            << Layout({{0, 0, "▲金.PNG"}, {8, 8, "自作.PNG"}})
            << Probes{{0, 0, "▲金.PNG"}, {8, 8, "自作.PNG"}, {1, 0, "空白.PNG"}} << 2 << none;
        QTest::newRow("layout of more lines: the first 81")
            << Layout({{8, 8, "▲金.PNG"}}, 90) << Probes{{8, 8, "▲金.PNG"}} << 1 << none;
        QTest::newRow("pieces in hand: the board, and one message")
            << "4k4/9/9/9/9/9/9/9/4K4 b 2Pr 1" << Probes{{4, 0, "△玉.PNG"}, {4, 8, "▲玉.PNG"}} << 2
            << QStringList({kHands});
        QTest::newRow("a record that ends with a capture has its piece in hand")
            << "position startpos moves 7g7f 3c3d 8h2b+" << Probes{{7, 1, "▲馬.PNG"}, {1, 7, "空白.PNG"}} << 39
            << QStringList({kHands});
        QTest::newRow("a word") << "こんにちは" << Probes{} << -1 << QStringList({kNotAPosition});
        QTest::newRow("empty text") << "" << Probes{} << -1 << QStringList({kNotAPosition});
        QTest::newRow("a layout one line short")
            << Layout({{0, 0, "▲金.PNG"}}, 80) << Probes{} << -1 << QStringList({kNotAPosition});
        QTest::newRow("a broken SFEN") << "lnsgkgsnl/9 b - 1" << Probes{} << -1 << QStringList({kNotAPosition});
        QTest::newRow("a USI move from an empty square")
            << "position startpos moves 5e5d" << Probes{} << -1 << QStringList({kNotAPosition});
        QTest::newRow("a KI2 move that no piece can make")
            << QStringLiteral("▲７六歩 △７六歩\n") << Probes{} << -1 << QStringList({kNotAPosition});
    }
    void paste()
    {
        QFETCH(QString, text);
        QFETCH(Probes, probes);
        QFETCH(int, pieces);
        QFETCH(QStringList, messages);
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        Clipboard()->setText(text);
        QTest::keyClick(dialog.GetDlgItem(IDOK), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_messages, messages);
        if (pieces < 0) {
            QVERIFY(dialog.Board() == before);
        } else {
            QCOMPARE(PiecesOn(dialog.Board()), pieces);
            for (const Probe& p : probes)
                QCOMPARE(dialog.Board()[p.column][p.row], p.name.toStdString());
        }
        CheckButtonsFollowBoard(dialog);
    }

    // A paste is held to the bound a dropped file is held to, counted in
    // UTF-8 bytes, whether the clipboard offers UTF-8 or only text: one byte
    // more is refused without reading it, the board left alone.
    void pasteHeldToTheFileBound_data()
    {
        QTest::addColumn<bool>("utf8"); // offered as UTF-8 bytes too, not as text alone
        QTest::addColumn<QString>("name"); // the picture on square (3, 4), blanks elsewhere
        QTest::addColumn<int>("over"); // bytes past the bound, as UTF-8
        constexpr int kBound = 16 * 1024 * 1024;
        const QString kanji = QStringLiteral("▲銀.PNG");
        const QString ascii = QStringLiteral("silver.png");
        QTest::newRow("UTF-8 at the bound: read") << true << kanji << 0;
        QTest::newRow("UTF-8 a byte over: refused") << true << kanji << 1;
        QTest::newRow("text at the bound: read") << false << kanji << 0;
        QTest::newRow("text a byte over in UTF-8, fewer characters: refused") << false << kanji << 1;
        QTest::newRow("ASCII text at the bound: read") << false << ascii << 0;
        QTest::newRow("ASCII text a character over: refused") << false << ascii << 1;
        QTest::newRow("UTF-8 of 4 MiB over: refused") << true << kanji << kBound / 4;
    }
    void pasteHeldToTheFileBound()
    {
        QFETCH(bool, utf8);
        QFETCH(QString, name);
        QFETCH(int, over);
        constexpr int kBound = 16 * 1024 * 1024;
        QByteArray bytes = Layout({{3, 4, name}}).toUtf8();
        bytes += QByteArray(kBound + over - bytes.size(), '\n'); // lines past the 81st, which a layout passes over
        QCOMPARE(bytes.size(), kBound + over);
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        // Text as every clipboard offers it, and UTF-8 beside it as most do.
        auto* mime = new QMimeData;
        mime->setText(QString::fromUtf8(bytes));
        if (utf8)
            mime->setData("text/plain;charset=utf-8", bytes);
        Clipboard()->setMimeData(mime);
        dialog.OnPastePosition();
        if (over > 0) {
            QCOMPARE(m_messages, QStringList({kNotAPosition}));
            QVERIFY(dialog.Board() == before);
        } else {
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(dialog.Board()[3][4], name.toStdString());
            QCOMPARE(dialog.Board()[3][3], std::string("空白.PNG"));
            QCOMPARE(PiecesOn(dialog.Board()), 1);
        }
    }

    void pasteWithoutText()
    {
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        Clipboard()->clear();
        dialog.OnPastePosition();
        Clipboard()->setImage(QImage(AppDir() + "board.png"));
        dialog.OnPastePosition();
        QCOMPARE(m_messages, QStringList({kNotAPosition, kNotAPosition}));
        QVERIFY(dialog.Board() == before);
    }

    // A notation needs the map; the layout does not.
    void pasteWithoutAUsableMap_data()
    {
        QTest::addColumn<QByteArray>("map"); // empty: no map at all
        QTest::newRow("no map") << QByteArray();
        QTest::newRow("a map with an unknown code") << QByteArray("X 空白.PNG\n");
        QTest::newRow("a map that lacks a piece on the board") << QByteArray(". 空白.PNG\nK ▲玉.PNG\nk △玉.PNG\n");
    }
    void pasteWithoutAUsableMap()
    {
        QFETCH(QByteArray, map);
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        QFile::remove(AppDir() + "pieces.map");
        if (!map.isEmpty())
            file_test::WriteBytes(AppDir() + "pieces.map", map);
        Clipboard()->setText(kStartSfen);
        dialog.OnPastePosition();
        QCOMPARE(m_messages, QStringList({"駒の対応表を読めませんでした : " + AppDir() + "pieces.map"}));
        QVERIFY(dialog.Board() == before);

        m_messages.clear();
        Clipboard()->setText(Layout({{4, 4, "▲金.PNG"}}));
        dialog.OnPastePosition();
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(dialog.Board()[4][4], std::string("▲金.PNG"));
    }

    // The path field keeps its own copy and paste while it has the focus.
    void pathFieldKeepsItsKeys()
    {
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        auto* field = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PATH_EDIT));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard()->text(), QStringLiteral("image/"));
        QVERIFY(!Clipboard()->mimeData()->hasFormat("image/png"));

        Clipboard()->setText(kStartSfen);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), kStartSfen);
        QVERIFY(dialog.Board() == before);
        QVERIFY(m_messages.isEmpty());

        // Elsewhere the same keys act on the board.
        dialog.GetDlgItem(IDC_CLEAR)->setFocus();
        QTest::keyClick(dialog.GetDlgItem(IDC_CLEAR), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(PiecesOn(dialog.Board()), 40);
    }

    void drops_data()
    {
        QTest::addColumn<int>("target"); // a control id, or 0 for the window itself
        QTest::addColumn<QStringList>("files"); // beside the test, or absolute
        QTest::addColumn<QByteArray>("content"); // written to the first file when not empty
        QTest::addColumn<int>("pieces"); // -1: the board is left as it was
        QTest::addColumn<QString>("message"); // "%1": the first file's path
        const QByteArray sfen = kStartSfen.toUtf8();
        QTest::newRow("SFEN file on the window") << 0 << QStringList{"drop.txt"} << sfen << 40 << QString();
        QTest::newRow("SFEN file on the path field")
            << int(IDC_PATH_EDIT) << QStringList{"drop.txt"} << sfen << 40 << QString();
        QTest::newRow("SFEN file on a square") << 1041 << QStringList{"drop.sfen"} << sfen << 40 << QString();
        QTest::newRow("KIF file with pieces in hand")
            << 0 << QStringList{"drop.kif"}
            << QByteArray("手合割：平手\n   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ２二角成(88)\n") << 39
            << QStringLiteral("持ち駒は盤面に表示されません");
        QTest::newRow("a layout file as 保存 writes it (CP932)")
            << 0 << QStringList{"hirate.txt"} << QByteArray() << 40 << QString();
        QTest::newRow("two files") << 0 << QStringList{"drop.txt", "hirate.txt"} << sfen << -1
                                   << QStringLiteral("ファイルは一つずつ落としてください");
        QTest::newRow("a missing file") << 0 << QStringList{"missing.txt"} << QByteArray() << -1
                                        << QStringLiteral("ファイルを開けませんでした : %1");
        QTest::newRow("a folder") << int(IDC_PATH_EDIT) << QStringList{"image"} << QByteArray() << -1
                                  << QStringLiteral("ファイルを開けませんでした : %1");
        QTest::newRow("a file that holds no position") << 0 << QStringList{"note.txt"} << QByteArray("買い物\n") << -1
                                                       << QStringLiteral("ファイルを開けませんでした : %1");
    }
    void drops()
    {
        QFETCH(int, target);
        QFETCH(QStringList, files);
        QFETCH(QByteArray, content);
        QFETCH(int, pieces);
        QFETCH(QString, message);
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        QFile::copy(qEnvironmentVariable("ZELVANTO_SOURCE_DIR") + "/res/examples/hirate.txt", AppDir() + "hirate.txt");
        QStringList paths;
        for (const QString& file : files)
            paths << AppDir() + file;
        if (!content.isEmpty())
            file_test::WriteBytes(paths.first(), content);
        QWidget* widget = target ? dialog.GetDlgItem(target) : &dialog;
        DropFiles(widget, paths);
        if (message.contains("%1"))
            message = message.arg(paths.first());
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList({message}));
        if (pieces < 0) {
            QVERIFY(dialog.Board() == before);
        } else {
            QCOMPARE(PiecesOn(dialog.Board()), pieces);
            QCOMPARE(dialog.Board()[4][0], std::string("△玉.PNG"));
        }
        CheckButtonsFollowBoard(dialog);
        QCOMPARE(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PATH_EDIT))->text(), QStringLiteral("image/"));
        for (const QString& path : paths)
            QFile::remove(path);
    }

    // Text dragged onto the path field is the field's, as before.
    void textDroppedOnThePathField()
    {
        CBoardDialog& dialog = OpenActiveDialog();
        LayKnownBoard(dialog);
        const BoardGrid before = dialog.Board();
        auto* field = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PATH_EDIT));
        QMimeData mime;
        mime.setText(kStartSfen);
        Drop(field, mime);
        QVERIFY(field->text().contains(kStartSfen));
        QVERIFY(dialog.Board() == before);
        QVERIFY(m_messages.isEmpty());
    }

    // Pasting and dropping show the wait cursor while they work, and the
    // messages come after it has gone (the fixture checks that).
    void waitCursorWhilePastingAndDropping()
    {
        CBoardDialog& dialog = OpenActiveDialog();
        int shown = 0;
        SetWaitCursorObserver([&] {
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            ++shown;
        });
        Clipboard()->setText(kStartSfen);
        dialog.OnPastePosition();
        QCOMPARE(shown, 1);
        Clipboard()->setText("4k4/9/9/9/9/9/9/9/4K4 b P 1");
        dialog.OnPastePosition();
        QCOMPARE(shown, 2);
        file_test::WriteBytes(AppDir() + "drop.txt", kStartSfen.toUtf8());
        DropFiles(&dialog, {AppDir() + "drop.txt"});
        QCOMPARE(shown, 3);
        DropFiles(&dialog, {AppDir() + "missing.txt"});
        QCOMPARE(shown, 4);
        SetWaitCursorObserver({});
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(m_messages, QStringList({kHands, "ファイルを開けませんでした : " + AppDir() + "missing.txt"}));
        QFile::remove(AppDir() + "drop.txt");
    }
};

QTEST_MAIN(TestClipboardDrops)
#include "test_clipboard_drops.moc"
