// Zelvanto — the main dialog.
#include "ui/BoardDialog.h"

#include "base/AppDir.h"
#include "base/SafeFile.h"
#include "diagram/DiagramWriter.h"
#include "diagram/PngEncoder.h"
#include "pipeline/DiagramPipeline.h"
#include "position/Notation.h"
#include "position/PositionFile.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/SystemMenu.h"
#include "platform/WaitCursor.h"
#include "ui/AboutDialog.h"
#include "ui/CellControls.h"
#include "ui/ExportDialog.h"
#include "ui/VeskSelect.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <new>
#include <optional>

namespace zelvanto {

namespace {

const QString kUtf8Text = QStringLiteral("text/plain;charset=utf-8");

// The clipboard's text as UTF-8, held to the bound a dropped file is held
// to: nothing when there is no text, or more than a notation file may hold.
// UTF-8 is taken as the clipboard gives it when it is offered, so that no
// UTF-16 copy is made; other text is measured before it is converted, as
// each UTF-16 unit is at least one byte of UTF-8.
std::optional<QByteArray> BoundedClipboardText(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    QByteArray bytes;
    if (data->hasFormat(kUtf8Text)) {
        bytes = data->data(kUtf8Text);
    } else if (data->hasText()) {
        const QString text = data->text();
        if (static_cast<size_t>(text.size()) > kMaxNotationBytes)
            return std::nullopt;
        bytes = text.toUtf8();
    } else {
        return std::nullopt;
    }
    if (static_cast<size_t>(bytes.size()) > kMaxNotationBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

void AppendAboutEntry(SystemMenu* menu, const QString& text)
{
    if (!menu || text.isEmpty())
        return;
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, ID_SYSMENU_ABOUT, text);
}

void AppendExportEntry(SystemMenu* menu)
{
    if (!menu)
        return;
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, ID_SYSMENU_EXPORT, QStringLiteral("図面の書き出し(&E)..."));
}

CBoardDialog::CBoardDialog(QWidget* parent)
    : CDialog(IDD_BOARD_DIALOG, parent)
{
    m_icon = LoadIconResource(IDR_MAINFRAME);
}

CBoardDialog::~CBoardDialog() = default;

QPushButton* CBoardDialog::CellButton(int column, int row) const
{
    return m_cellButtons[static_cast<size_t>(ButtonPosition(column, row))];
}

void CBoardDialog::CreateControlBlock(const ControlTemplate& block)
{
    // The square buttons, in ascending control id, which is reading order.
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            ControlTemplate square = block;
            square.id = ControlId(column, row);
            square.x = block.x + block.cx * column;
            square.y = block.y + block.cy * row;
            square.repeatCount = 0;
            AddControl(square);
        }
    }
}

void CBoardDialog::DoDataExchange()
{
    m_pathEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PATH_EDIT));
    for (int row = 0; row < kBoardSize; ++row)
        for (int column = 0; column < kBoardSize; ++column)
            m_cellButtons[static_cast<size_t>(ButtonPosition(column, row))] =
                qobject_cast<QPushButton*>(GetDlgItem(ControlId(column, row)));
}

bool CBoardDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    DoDataExchange();

    AppendExportEntry(GetSystemMenu());
    AppendAboutEntry(GetSystemMenu(), LoadStringResource(IDS_ABOUTBOX));

    setWindowIcon(m_icon);

    ComputeAppDir();
    // The catalogue must exist before the reset: the refresh that follows
    // looks the blank piece up in it. Memory that cannot be had for it
    // leaves it empty: every square then shows nothing, as for a picture
    // that cannot be read.
    try {
        m_catalog = std::make_unique<BitmapCatalog>(BuildCatalog(g_appDir));
    } catch (const std::bad_alloc&) {
        m_catalog = std::make_unique<BitmapCatalog>();
    }

    ResetBoard();
    RefreshAllCellButtons();

    // Shown for the user's information; the image folder is always image/
    // below the program, whatever the field says.
    if (m_pathEdit)
        m_pathEdit->setText(QStringLiteral("image/"));

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { OnCommand(ID_HELP); });

    // While the path field has the focus it takes Ctrl+C and Ctrl+V for
    // itself (a line edit claims its own editing keys before any shortcut
    // of the window sees them); everywhere else they copy and paste the board.
    const auto key = [this](QKeySequence sequence, void (CBoardDialog::*handler)()) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_C), &CBoardDialog::OnCopyDiagram);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &CBoardDialog::OnCopyPosition);
    key(QKeySequence(Qt::CTRL | Qt::Key_V), &CBoardDialog::OnPastePosition);
    // The field keeps Ctrl+E too: it moves to the end of the line there.
    key(QKeySequence(Qt::CTRL | Qt::Key_E), &CBoardDialog::OnExportDiagram);

    // Files may be dropped anywhere on the window. The path field would take
    // a dropped file as text; it hands file drops on to the window instead.
    setAcceptDrops(true);
    if (m_pathEdit)
        m_pathEdit->installEventFilter(this);
    return true;
}

void CBoardDialog::OnCommand(int id)
{
    if (id >= kFirstCellControlId && id < kFirstCellControlId + kCellCount) {
        const Cell cell = CellFromControlId(id);
        OnCellClicked(cell.column, cell.row);
        return;
    }
    switch (id) {
    case IDOK:
        OnCreateDiagram(); // "画像作成" never ends the dialog
        break;
    case IDCANCEL:
        OnCancel();
        break;
    case IDC_SAVE:
        OnSavePosition();
        break;
    case IDC_LOAD:
        OnLoadPosition();
        break;
    case IDC_CLEAR:
        OnClearBoard();
        break;
    case ID_HELP:
        OnHelp();
        break;
    default:
        break;
    }
}

void CBoardDialog::OnSysCommand(unsigned id, long long lParam)
{
    if ((id & 0xFFF0) == ID_SYSMENU_ABOUT) {
        CAboutDialog about;
        about.DoModal();
        return;
    }
    if (id == ID_SYSMENU_EXPORT) {
        OnExportDiagram();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

// There is no help file to show.
void CBoardDialog::OnHelp() { }

void CBoardDialog::ResetBoard()
{
    FillWithBlanks(m_board);
    m_facts = PositionFacts();
    m_input.reset();
}

void CBoardDialog::RefreshCellButton(int column, int row)
{
    QPushButton* button = CellButton(column, row);
    if (!button || !m_catalog)
        return;
    const BitmapHandle bitmap = LookupBitmap(*m_catalog, m_board[column][row]);
    if (!bitmap) {
        button->setIcon(QIcon());
        return;
    }
    button->setIcon(ButtonIcon(bitmap));
    button->setIconSize(bitmap->size());
}

QIcon CBoardDialog::ButtonIcon(BitmapHandle bitmap)
{
    auto it = m_buttonIcons.find(bitmap);
    if (it == m_buttonIcons.end())
        it = m_buttonIcons.emplace(bitmap, QIcon(QPixmap::fromImage(*bitmap))).first;
    return it->second;
}

void CBoardDialog::RefreshAllCellButtons()
{
    for (int position = 0; position < kCellCount; ++position) {
        const Cell cell = CellFromButtonPosition(position);
        RefreshCellButton(cell.column, cell.row);
    }
}

void CBoardDialog::OnCellClicked(int column, int row)
{
    CVeskSelect select(nullptr, m_catalog.get());
    if (select.DoModal() != IDOK)
        return;
    const std::string name = select.m_pieceName;
    // The position is no longer the one the move led to, but the hands,
    // the turn and the players are still the user's to keep.
    if (m_board[column][row] != name) {
        m_facts.lastMove.reset();
        m_input.reset();
    }
    m_board[column][row] = name;
    RefreshCellButton(column, row);
}

void CBoardDialog::OnClearBoard()
{
    ResetBoard();
    RefreshAllCellButtons();
}

Expected<QImage> CBoardDialog::DrawBoard() const
{
    // The plain diagram, through the same pipeline as the renderer's, with
    // every picture read afresh, as the window always did. Its squares stand
    // where the map beside the program puts them (DiagramSet::grid()).
    DiagramOptions options;
    options.dir = g_appDir;
    DiagramSet set(options, DiagramSet::Pictures::Afresh);
    ResolvedPosition position;
    position.names = ToCellNames(m_board);
    Expected<Diagram> diagram = DrawDiagram(position, options, set);
    // A grid that board.png cannot hold is drawn as the plain grid instead,
    // and nothing is said: a folder the window made diagrams of before its
    // map gave a grid must go on giving them. The renderer is where a
    // wrong @grid line is named.
    if (!diagram.ok() && diagram.result().action() == kCannotUseGrid) {
        set.usePlainGrid();
        diagram = DrawDiagram(position, options, set);
    }
    if (!diagram.ok())
        return diagram.result();
    return std::move(diagram->image);
}

void CBoardDialog::OnCreateDiagram()
{
    Expected<QImage> diagram = Result::SystemError(ENOMEM);
    Expected<OutputSlot> written = Result::SystemError(ENOMEM, g_appDir);
    {
        const WaitCursor wait;
        // Memory that cannot be had is a diagram that could not be opened
        // (for the board) or saved (for its encoding), never a crash.
        try {
            diagram = DrawBoard();
        } catch (const std::bad_alloc&) {
            diagram = Result::SystemError(ENOMEM);
        }
        if (diagram.ok()) {
            try {
                written = WriteDiagram(g_appDir, *diagram);
            } catch (const std::bad_alloc&) {
                written = Result::SystemError(ENOMEM, g_appDir);
            }
        }
    }
    if (!diagram.ok()) {
        AfxMessageBox(QStringLiteral("盤面画像を開けませんでした"));
        return;
    }
    if (!written.ok()) {
        AfxMessageBox(QStringLiteral("盤面画像を保存できませんでした"));
        return;
    }
    AfxMessageBox("画像ファイルを出力しました : " + written->path);
}

void CBoardDialog::OnSavePosition()
{
    CFileDialog dialog(false);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    bool saved = false;
    try {
        saved = WritePositionFile(path, ToCellNames(m_board)).ok();
    } catch (const std::bad_alloc&) {
        saved = false;
    }
    if (!saved)
        AfxMessageBox("ファイルを保存できませんでした : " + path);
}

void CBoardDialog::TakeBoard(const BoardText& read)
{
    AssignCellNames(m_board, read.names);
    m_facts = read.facts;
    m_input = read.input;
    for (int n = 0; n < kCellCount; ++n) {
        const Cell cell = CellFromNumber(n);
        RefreshCellButton(cell.column, cell.row);
    }
}

void CBoardDialog::OnLoadPosition()
{
    CFileDialog dialog(true);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    BoardText read;
    {
        const WaitCursor wait;
        // The whole file is read and decoded before the board changes, so a
        // file that fails leaves the board exactly as it was.
        try {
            read = ReadBoardFile(path, g_appDir);
        } catch (const std::bad_alloc&) {
            read = BoardText();
        }
        if (read.outcome == BoardText::Outcome::Board)
            TakeBoard(read);
    }
    TakePositionText(read, QString::fromStdString("ファイルを開けませんでした : " + path));
}

void CBoardDialog::paintEvent(QPaintEvent* event)
{
    if (!isMinimized()) {
        CDialog::paintEvent(event);
        return;
    }
    // Only window systems that paint minimised windows get here.
    QPainter painter(this);
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QPoint at = MinimisedIconOrigin(width(), height(), side, side);
    m_icon.paint(&painter, QRect(at, QSize(side, side)));
}

void CBoardDialog::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // The square buttons draw their pictures for the screen's pixel ratio;
    // on another screen they are drawn again for its own.
    if (!m_screenWatch && windowHandle())
        m_screenWatch = connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            for (QPushButton* button : m_cellButtons)
                if (button)
                    button->update();
        });
}

void CBoardDialog::OnCopyDiagram()
{
    Expected<std::string> png = Result::SystemError(ENOMEM);
    {
        const WaitCursor wait;
        // The bytes 画像作成 would write. As with 画像作成, memory that
        // cannot be had for the diagram is a board that could not be opened.
        try {
            const Expected<QImage> diagram = DrawBoard();
            png = diagram.ok() ? EncodePng(*diagram) : Expected<std::string>(diagram.result());
        } catch (const std::bad_alloc&) {
            png = Result::SystemError(ENOMEM);
        }
    }
    if (!png.ok()) {
        AfxMessageBox(QStringLiteral("盤面画像を開けませんでした"));
        return;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray(png->data(), static_cast<qsizetype>(png->size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

void CBoardDialog::OnCopyPosition()
{
    std::string text;
    try {
        text = BoardPositionText(m_board, m_facts, g_appDir);
    } catch (const std::bad_alloc&) {
        return; // nothing to copy: the clipboard keeps what it held
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::shared_ptr<const NotationInput> CBoardDialog::ExportInput() const
{
    return WindowInput(m_board, m_facts, m_input, g_appDir);
}

void CBoardDialog::OnExportDiagram()
{
    std::shared_ptr<const NotationInput> input;
    try {
        input = ExportInput();
    } catch (const std::bad_alloc&) {
        AfxMessageBox(QStringLiteral("盤面画像を開けませんでした"));
        return;
    }
    CExportDialog dialog(std::move(input), m_exportSettings, this);
    dialog.DoModal();
}

void CBoardDialog::TakePositionText(const BoardText& read, const QString& notAPosition)
{
    switch (read.outcome) {
    case BoardText::Outcome::Board:
        if (read.facts.hasHands())
            AfxMessageBox(QStringLiteral("持ち駒は盤面に表示されません"));
        break;
    case BoardText::Outcome::NotAPosition:
        AfxMessageBox(notAPosition);
        break;
    case BoardText::Outcome::MapUnreadable:
        AfxMessageBox("駒の対応表を読めませんでした : " + read.mapPath);
        break;
    }
}

void CBoardDialog::OnPastePosition()
{
    BoardText read;
    {
        // Another program serves the clipboard, and may be slow to.
        const WaitCursor wait;
        try {
            if (const std::optional<QByteArray> text = BoundedClipboardText(QGuiApplication::clipboard()->mimeData()))
                read =
                    ReadBoardText(std::string_view(text->constData(), static_cast<size_t>(text->size())), {}, g_appDir);
        } catch (const std::bad_alloc&) {
            read = BoardText();
        }
        if (read.outcome == BoardText::Outcome::Board)
            TakeBoard(read);
    }
    TakePositionText(read, QStringLiteral("クリップボードの内容は局面ではありません"));
}

void CBoardDialog::OnDropFiles(const QStringList& paths)
{
    if (paths.size() != 1) {
        AfxMessageBox(QStringLiteral("ファイルは一つずつ落としてください"));
        return;
    }
    const QString& path = paths.first();
    BoardText read;
    {
        const WaitCursor wait;
        const std::string file = QFile::encodeName(path).toStdString();
        try {
            if (const Expected<std::string> bytes = ReadRegularFile(file, kMaxNotationBytes); bytes.ok())
                read = ReadBoardText(*bytes, file, g_appDir);
        } catch (const std::bad_alloc&) {
            read = BoardText();
        }
        if (read.outcome == BoardText::Outcome::Board)
            TakeBoard(read);
    }
    // A file that holds no position could not be opened as one, as 読み込み
    // says of a file it cannot read.
    TakePositionText(read, "ファイルを開けませんでした : " + path);
}

namespace {

// The local files a drag carries, or nothing when it carries anything else.
QStringList DraggedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

void CBoardDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (DraggedFiles(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
}

void CBoardDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (DraggedFiles(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
}

void CBoardDialog::dropEvent(QDropEvent* event)
{
    const QStringList files = DraggedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The program that dragged waits for the drop to end: the loading, and
    // any message box, come after it has.
    QMetaObject::invokeMethod(
        this, [this, files] { OnDropFiles(files); }, Qt::QueuedConnection);
}

bool CBoardDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pathEdit) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            // Ctrl+E moves to the end of the line in the field, as it does
            // in a shell, whatever the desktop's key scheme says; elsewhere
            // it opens the export window.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_E || key->modifiers() != Qt::ControlModifier)
                break;
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_pathEdit->end(false);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (DraggedFiles(drop->mimeData()).isEmpty())
                break; // dragged text is the field's own
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                drop->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return CDialog::eventFilter(watched, event);
}

} // namespace zelvanto
