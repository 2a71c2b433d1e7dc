// Zelvanto — the main dialog: the board as 81 square buttons, the path field
// and the five command buttons. It owns the document (the board grid) and the
// piece catalogue, and every user action is one of its handlers.
#pragma once

#include "board/BitmapCatalog.h"
#include "base/Expected.h"
#include "board/BoardGrid.h"
#include "platform/Dialog.h"
#include "ui/BoardText.h"
#include "ui/ExportDiagram.h"

#include <QIcon>
#include <QImage>
#include <QStringList>

#include <array>
#include <map>
#include <memory>

class QLineEdit;
class QPushButton;

namespace zelvanto {

class SystemMenu;

inline constexpr unsigned ID_SYSMENU_ABOUT = 0x0010;
// Outside the About entry's block of ids (0x0010 to 0x001F), which the
// menu's mask sends to the About box.
inline constexpr unsigned ID_SYSMENU_EXPORT = 0x0020;
inline constexpr int ID_HELP = 0xE146;

// Appends the separator and the About entry to menu when text is not empty.
void AppendAboutEntry(SystemMenu* menu, const QString& text);
// Appends a separator and the export window's entry to menu.
void AppendExportEntry(SystemMenu* menu);

class CBoardDialog : public CDialog {
    Q_OBJECT
public:
    explicit CBoardDialog(QWidget* parent = nullptr);
    ~CBoardDialog() override;

    const BoardGrid& Board() const { return m_board; }
    // What the window knows of the position beyond the board's names.
    const PositionFacts& Facts() const { return m_facts; }
    QPushButton* CellButton(int column, int row) const;

    // The handlers, public so that tests can drive them directly.
    void OnCellClicked(int column, int row);
    void OnCreateDiagram();
    void OnSavePosition();
    void OnLoadPosition();
    void OnClearBoard();
    void OnHelp();
    void OnSysCommand(unsigned id, long long lParam) override;
    // The keys of the window: Ctrl+C, Ctrl+Shift+C and Ctrl+V.
    void OnCopyDiagram();
    void OnCopyPosition();
    void OnPastePosition();
    // Ctrl+E and the menu's 図面の書き出し: the export window, modal.
    void OnExportDiagram();
    // What the export window is given to draw, and what it keeps between openings.
    std::shared_ptr<const NotationInput> ExportInput() const;
    const ExportSettings& ExportChoices() const { return m_exportSettings; }
    // Files dropped on the window, the path field included; only one at a
    // time is taken.
    void OnDropFiles(const QStringList& paths);

    void ResetBoard();
    void RefreshCellButton(int column, int row);
    void RefreshAllCellButtons();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void CreateControlBlock(const ControlTemplate& block) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DoDataExchange();
    // The board takes the 81 names read, and every button its picture, as
    // loading a position file sets them; the window keeps the facts read
    // beside them (none for a layout).
    void TakeBoard(const BoardText& read);
    // Takes the position a pasted text or dropped file gives (see
    // ReadBoardText) and says what came of it; notAPosition is the message
    // for a text that holds none.
    void TakePositionText(const BoardText& read, const QString& notAPosition);

    QIcon ButtonIcon(BitmapHandle bitmap);
    // The board's diagram, as 画像作成 writes it and Ctrl+C copies it.
    Expected<QImage> DrawBoard() const;

    QIcon m_icon;
    QLineEdit* m_pathEdit = nullptr;
    std::array<QPushButton*, kCellCount> m_cellButtons{}; // by button position
    BoardGrid m_board;
    PositionFacts m_facts;
    // The notation the board was read from, whole, until a square changes.
    std::shared_ptr<const NotationInput> m_input;
    ExportSettings m_exportSettings;
    std::unique_ptr<BitmapCatalog> m_catalog;
    // One icon per catalogued picture, shared by every square that shows it:
    // converting afresh for each square would copy a large picture 81 times.
    std::map<BitmapHandle, QIcon> m_buttonIcons;
    QMetaObject::Connection m_screenWatch;
};

} // namespace zelvanto
