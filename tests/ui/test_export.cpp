// The export window: its files are the renderer's for the same position and
// options (the renderer run as a program, not called in process), its
// settings outlive it, Ctrl+E and the menu open it, clicks on its preview
// mark the squares the player sees there, and pictures it could not draw are
// named as players name squares. On the offscreen platform.
#include "support/FileTestSupport.h"
#include "support/GuiTestSupport.h"

#include "platform/DialogTemplate.h"
#include "position/Flip.h"
#include "ui/ExportDialog.h"
#include "ui/VeskSelect.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace zelvanto;
using namespace gui_test;

namespace {

CWinApp g_app;

// Three moves and a recapture, both bishops taken: each side holds one, and
// the last move is one a record writes as 同銀.
const QByteArray kGame = QStringLiteral("先手：青山\n"
                                        "後手：黒田\n"
                                        "手合割：平手\n"
                                        "手数----指手---------消費時間--\n"
                                        "   1 ７六歩(77)\n"
                                        "   2 ３四歩(33)\n"
                                        "   3 ２二角成(88)\n"
                                        "   4 同　銀(31)\n")
                             .toUtf8();

QString BinDir() { return qEnvironmentVariable("ZELVANTO_BIN_DIR") + QLatin1Char('/'); }

// The renderer's file for args, or an empty array after a failed check.
QByteArray Rendered(const QStringList& args, const QString& extension)
{
    const QString out = AppDir() + "rendered." + extension;
    QFile::remove(out);
    QProcess renderer;
    renderer.start(BinDir() + "zelvanto-render", QStringList(args) << "-o" << out);
    if (!renderer.waitForFinished(60000) || renderer.exitStatus() != QProcess::NormalExit || renderer.exitCode() != 0) {
        qWarning() << "zelvanto-render" << args << renderer.readAllStandardError();
        return {};
    }
    const QByteArray bytes = file_test::ReadBytes(out);
    QFile::remove(out);
    return bytes;
}

ExportSettings Book()
{
    ExportSettings settings;
    settings.style = DiagramStyle::Book;
    settings.hands = ExportSettings::Hands::None;
    return settings;
}

ExportSettings Pictures()
{
    ExportSettings settings = Book();
    settings.style = DiagramStyle::Pictures;
    return settings;
}

} // namespace

Q_DECLARE_METATYPE(zelvanto::ExportSettings)

class TestExport : public DialogFixture {
    Q_OBJECT

public:
    TestExport()
        : DialogFixture(g_app)
    {
    }

private:
    // The main window, showing kGame read from a file (whose path is given).
    CBoardDialog& WithGame(QString* path = nullptr)
    {
        CBoardDialog& dialog = OpenDialog();
        const QString file = AppDir() + "game.kif";
        file_test::WriteBytes(file, kGame);
        dialog.OnDropFiles({file});
        if (path)
            *path = file;
        return dialog;
    }

    // Opens the export window from the main window with open, and answers
    // it with action.
    void AnswerExport(CBoardDialog& dialog, const std::function<void()>& open,
                      const std::function<void(CExportDialog*)>& action)
    {
        const ModalAnswer answer(
            "the export window",
            [action](QWidget* w) {
                auto* exporter = qobject_cast<CExportDialog*>(w);
                QVERIFY(exporter);
                action(exporter);
                QTest::mouseClick(exporter->CloseButton(), Qt::LeftButton);
            },
            &dialog);
        open();
    }

private slots:
    void initTestCase()
    {
        WatchMessageBoxes();
        // The book style's face and the wood set, beside the test as beside
        // the program.
        for (const char* folder : {"fonts", "sets"}) {
            QDir(AppDir() + folder).removeRecursively();
            QProcess copy;
            copy.start("cp", {"-R", BinDir() + folder, AppDir() + folder});
            QVERIFY(copy.waitForFinished(60000) && copy.exitCode() == 0);
        }
    }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    // The bytes saved or copied are the renderer's for the same record and
    // the options the settings stand for.
    void sameAsRenderer_data()
    {
        QTest::addColumn<ExportSettings>("settings");
        QTest::addColumn<QString>("firstName"); // typed over the record's; "-" leaves it
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("args");

        QTest::newRow("book, both hands") <<
            [] {
                ExportSettings s = Book();
                s.hands = ExportSettings::Hands::Both;
                return s;
            }() << "-"
                                          << "png" << QStringList{"--style", "book", "--hands"};
        QTest::newRow("book, everything")
            <<
            [] {
                ExportSettings s = Book();
                s.width = 400;
                s.hands = ExportSettings::Hands::FirstOnly;
                s.flip = true;
                s.title = "第一図";
                s.caption = ExportSettings::Caption::Auto;
                s.lastMove = true;
                s.secondKingOu = true;
                s.marks = {CellNumber(4, 4), CellNumber(0, 8)}; // ５五, ９九
                return s;
            }()
            << "-"
            << "png" << QStringList{"--style", "book",   "--size",         "400",         "--hands-black",   "--flip",
                                    "--title", "第一図", "--caption-auto", "--last-move", "--white-king-ou", "--mark",
                                    "55,99"};
        QTest::newRow("book, a name typed, a caption")
            <<
            [] {
                ExportSettings s = Book();
                s.hands = ExportSettings::Hands::Both;
                s.caption = ExportSettings::Caption::Text;
                s.captionText = "【問題図】";
                return s;
            }()
            << "赤井"
            << "png" << QStringList{"--style", "book", "--hands", "--black", "赤井", "--caption", "【問題図】"};
        QTest::newRow("book as SVG") <<
            [] {
                ExportSettings s = Book();
                s.hands = ExportSettings::Hands::Both;
                return s;
            }() << "-"
                                     << "svg" << QStringList{"--style", "book", "--hands"};
        QTest::newRow("book as PDF") << Book() << "-"
                                     << "pdf" << QStringList{"--style", "book"};
        QTest::newRow("pictures, enlarged, hands") <<
            [] {
                ExportSettings s = Pictures();
                s.scale = 2;
                s.hands = ExportSettings::Hands::Both;
                s.caption = ExportSettings::Caption::Auto;
                return s;
            }() << "-"
                                                   << "png" << QStringList{"--scale", "2", "--hands", "--caption-auto"};
        QTest::newRow("pictures blended, marks tinted")
            <<
            [] {
                ExportSettings s = Pictures();
                s.blend = true;
                s.markColour = 0x803366CCu;
                s.marks = {CellNumber(4, 4)};
                return s;
            }()
            << "-"
            << "png" << QStringList{"--blend", "--mark", "55", "--mark-colour", "#3366CC80"};
        QTest::newRow("book, last move tinted")
            <<
            [] {
                ExportSettings s = Book();
                s.lastMove = true;
                s.markColour = 0xFFCCE0FFu;
                return s;
            }()
            << "-"
            << "png" << QStringList{"--style", "book", "--last-move", "--mark-colour", "#CCE0FFFF"};
        QTest::newRow("wood set, flipped, last move")
            <<
            [] {
                ExportSettings s = Pictures();
                s.set = "wood";
                s.flip = true;
                s.lastMove = true;
                s.marks = {CellNumber(8, 0)}; // １一
                return s;
            }()
            << "-"
            << "png" << QStringList{"--set", "wood", "--flip", "--last-move", "--mark", "11"};
    }
    void sameAsRenderer()
    {
        QFETCH(ExportSettings, settings);
        QFETCH(QString, firstName);
        QFETCH(QString, format);
        QFETCH(QStringList, args);
        QString path;
        CBoardDialog& dialog = WithGame(&path);
        CExportDialog exporter(dialog.ExportInput(), settings, &dialog);
        if (firstName != "-")
            exporter.FirstNameField()->setText(firstName);
        QVERIFY2(exporter.Failure().isEmpty(), qPrintable(exporter.Failure()));
        const Expected<std::string> file = exporter.File(*ParseFormat(format.toStdString()));
        QVERIFY(file.ok());
        const QByteArray expected = Rendered(args << path, format);
        QVERIFY(!expected.isEmpty());
        QVERIFY(QByteArray::fromStdString(*file) == expected);
        // The clipboard gets the PNG the file would be.
        if (format == "png") {
            exporter.OnCopy();
            QVERIFY(QGuiApplication::clipboard()->mimeData()->data("image/png") == expected);
        }
    }

    // A board changed after it was read is drawn from what the window keeps:
    // the renderer draws the same from the position Ctrl+Shift+C copies and
    // the players' names.
    void editedBoardAsItsCopiedPosition()
    {
        QString path;
        CBoardDialog& dialog = WithGame(&path);
        {
            const ModalAnswer answer(
                "the piece selection",
                [](QWidget* w) {
                    auto* select = qobject_cast<CVeskSelect*>(w);
                    QVERIFY(select);
                    const auto found = select->m_pieceList->findItems(QStringLiteral("空白.PNG"), Qt::MatchExactly);
                    QCOMPARE(found.size(), 1);
                    select->m_pieceList->setCurrentItem(found.first());
                    QTest::mouseClick(select->GetDlgItem(IDOK), Qt::LeftButton);
                },
                &dialog);
            dialog.OnCellClicked(4, 0); // ５一, 後手's king
        }
        dialog.OnCopyPosition();
        const QString sfen = QGuiApplication::clipboard()->text();
        QVERIFY2(sfen.endsWith(" b Bb 5"), qPrintable(sfen));
        ExportSettings settings = Book();
        settings.hands = ExportSettings::Hands::Both;
        CExportDialog exporter(dialog.ExportInput(), settings, &dialog);
        const Expected<std::string> file = exporter.File(DiagramFormat::Png);
        QVERIFY(file.ok());
        QVERIFY(QByteArray::fromStdString(*file) ==
                Rendered({"--style", "book", "--hands", "--black", "青山", "--white", "黒田", "--sfen", sfen}, "png"));
    }

    // Saving through the file dialog writes the kind the name says, and
    // replaces a file only once the dialog has asked.
    void saveWritesTheNamedKind()
    {
        QString path;
        CBoardDialog& dialog = WithGame(&path);
        ExportSettings settings = Book();
        CExportDialog exporter(dialog.ExportInput(), settings, &dialog);
        const QString svg = AppDir() + "saved.svg";
        QFile::remove(svg);
        {
            const ModalAnswer answer(
                "the file dialog",
                [&](QWidget* w) {
                    auto* files = qobject_cast<QFileDialog*>(w);
                    QVERIFY(files);
                    // Each kind the book style can be saved as is offered.
                    QCOMPARE(files->nameFilters().size(), 3);
                    SelectFile(files, svg);
                    static_cast<QDialog*>(files)->accept();
                },
                &dialog);
            exporter.OnSave();
        }
        QCOMPARE(file_test::ReadBytes(svg), Rendered({"--style", "book", path}, "svg"));
        QCOMPARE(settings.saveFormat, DiagramFormat::Svg);
        QFile::remove(svg);
        QVERIFY(m_messages.size() == 1); // the drop's word about the hands, nothing more
    }

    // Closing the window keeps what was chosen for the next opening, through
    // the menu entry and Ctrl+E alike.
    void settingsOutliveTheWindow()
    {
        CBoardDialog& dialog = WithGame();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        AnswerExport(
            dialog, [&] { dialog.OnSysCommand(ID_SYSMENU_EXPORT, 0); },
            [](CExportDialog* exporter) {
                exporter->StyleBox()->setCurrentIndex(1); // 駒画像
                exporter->HandsBox()->setCurrentIndex(1); // 先手のみ
                exporter->CaptionBox()->setCurrentIndex(2);
                exporter->CaptionField()->setText(QStringLiteral("【途中図】"));
            });
        QCOMPARE(dialog.ExportChoices().style, DiagramStyle::Pictures);
        QCOMPARE(dialog.ExportChoices().hands, ExportSettings::Hands::FirstOnly);
        QCOMPARE(dialog.ExportChoices().captionText, std::string("【途中図】"));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget* square = dialog.CellButton(0, 0);
        square->setFocus();
        AnswerExport(
            dialog, [&] { QTest::keyClick(square, Qt::Key_E, Qt::ControlModifier); },
            [](CExportDialog* exporter) {
                QCOMPARE(exporter->StyleBox()->currentIndex(), 1);
                QCOMPARE(exporter->HandsBox()->currentIndex(), 1);
                QCOMPARE(exporter->CaptionBox()->currentIndex(), 2);
                QCOMPARE(exporter->CaptionField()->text(), QStringLiteral("【途中図】"));
            });
    }

    // In the path field Ctrl+E is the field's own: the end of the line.
    void ctrlEInThePathField()
    {
        CBoardDialog& dialog = OpenDialog();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* path = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_PATH_EDIT));
        QVERIFY(path);
        path->setFocus();
        path->setCursorPosition(0);
        {
            const ModalAnswer none(
                "no export window", [](QWidget* w) { QFAIL(qPrintable("opened: " + w->windowTitle())); }, &dialog,
                false);
            QTest::keyClick(path, Qt::Key_E, Qt::ControlModifier);
            QTest::qWait(50);
        }
        QCOMPARE(path->cursorPosition(), path->text().size());
    }

    // A click on a square of the preview marks the square the player sees
    // there, flipped or not, and a second click takes the mark off.
    void clicksMarkSquares_data()
    {
        QTest::addColumn<bool>("flip");
        QTest::addColumn<int>("square"); // what the top-right square is, seen
        QTest::newRow("as 先手 sees it") << false << CellNumber(8, 0); // １一
        QTest::newRow("flipped") << true << CellNumber(0, 8); // ９九
    }
    void clicksMarkSquares()
    {
        QFETCH(bool, flip);
        QFETCH(int, square);
        CBoardDialog& dialog = WithGame();
        ExportSettings settings = Book();
        settings.flip = flip;
        CExportDialog exporter(dialog.ExportInput(), settings, &dialog);
        exporter.resize(900, 700);
        exporter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&exporter));
        const auto clickTopRight = [&] {
            DiagramPreview* preview = exporter.Preview();
            const QRect cell = exporter.Shown()->squares[static_cast<size_t>(CellNumber(8, 0))];
            const QRectF at = preview->imageRect();
            const QPointF centre = at.topLeft() +
                QPointF(cell.center().x() * at.width() / preview->image().width(),
                        cell.center().y() * at.height() / preview->image().height());
            QTest::mouseClick(preview, Qt::LeftButton, {}, centre.toPoint());
        };
        clickTopRight();
        QCOMPARE(settings.marks, std::vector<int>{square});
        clickTopRight();
        QVERIFY(settings.marks.empty());
    }

    // A picture the set lacks is listed under the preview by its square,
    // flipped or not, and the rest is still drawn.
    void missingPicturesNamed()
    {
        CBoardDialog& dialog = OpenDialog();
        QVERIFY(QFile::remove(AppDir() + "image/△飛.PNG"));
        QGuiApplication::clipboard()->setText(
            QStringLiteral("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"));
        dialog.OnPastePosition();
        // Turned round, the board shows 先手's rook at ２八 as 後手's own
        // rook is drawn unflipped: with the picture that is missing.
        for (const auto& [flip, where] : {std::pair{false, "８二"}, {true, "２八"}}) {
            ExportSettings settings = Pictures();
            settings.flip = flip;
            CExportDialog exporter(dialog.ExportInput(), settings, &dialog);
            QVERIFY(exporter.Failure().isEmpty());
            QCOMPARE(exporter.Warnings()->count(), 1);
            QCOMPARE(exporter.Warnings()->item(0)->text(),
                     QString::fromUtf8(where) + QStringLiteral(" : 駒画像「△飛.PNG」を描けませんでした"));
            QVERIFY(exporter.SaveButton()->isEnabled());
        }
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
