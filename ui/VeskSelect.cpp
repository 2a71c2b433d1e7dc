// Zelvanto — the piece selection dialog.
#include "ui/VeskSelect.h"

#include "base/AppDir.h"
#include "board/ImageDirectory.h"

#include <QListWidget>

CVeskSelect::CVeskSelect(QWidget* parent)
    : CDialog(IDD_VESK_SELECT, parent)
{
}

bool CVeskSelect::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pieceList = qobject_cast<QListWidget*>(GetDlgItem(IDC_PIECE_LIST));
    if (!m_pieceList)
        return true;
    connect(m_pieceList, &QListWidget::itemDoubleClicked, this, [this] { OnPieceChosen(); });
    for (const std::string& name : EnumerateImageFiles(g_appDir)) {
        // The list shows the name as text and keeps its exact bytes, which is
        // what goes into the cell.
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        m_pieceList->addItem(item);
    }
    m_pieceList->setCurrentRow(-1);
    m_pieceList->clearSelection();
    return true;
}

void CVeskSelect::OnCommand(int id)
{
    if (id == IDOK)
        OnPieceChosen();
    else
        CDialog::OnCommand(id);
}

void CVeskSelect::OnPieceChosen()
{
    const QList<QListWidgetItem*> selected = m_pieceList ? m_pieceList->selectedItems() : QList<QListWidgetItem*>();
    m_pieceName = selected.isEmpty() ? std::string() : selected.first()->data(Qt::UserRole).toByteArray().toStdString();
    OnOK();
}
