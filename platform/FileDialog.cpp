// Zelvanto — file dialogs.
#include "platform/FileDialog.h"

#include "platform/WinApp.h"
#include "platform/DialogTemplate.h"

#include <QFile>
#include <QFileDialog>

#include <algorithm>

namespace zelvanto {

CFileDialog::CFileDialog(bool openFileDialog)
    : m_open(openFileDialog)
{
}

void CFileDialog::SetFilters(std::vector<std::pair<std::string, std::string>> filters, int selected)
{
    m_filters = std::move(filters);
    m_selected = selected;
}

int CFileDialog::DoModal()
{
    QFileDialog dialog(AfxGetMainWnd());
    // Qt's own dialog behaves the same on every desktop, and a typed name
    // that does not exist is still accepted for opening.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, m_open);
    dialog.setWindowModality(Qt::ApplicationModal);
    QStringList filters;
    for (const auto& [label, extension] : m_filters)
        filters << QString::fromStdString(label + " (*." + extension + ")");
    if (!filters.isEmpty()) {
        // A name typed without an extension gets the chosen kind's, before
        // the dialog asks whether to replace a file of that name.
        dialog.setNameFilters(filters);
        const int first = m_selected >= 0 && m_selected < filters.size() ? m_selected : 0;
        dialog.selectNameFilter(filters[first]);
        dialog.setDefaultSuffix(QString::fromStdString(m_filters[static_cast<size_t>(first)].second));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
            const qsizetype index = filters.indexOf(chosen);
            if (index >= 0)
                dialog.setDefaultSuffix(QString::fromStdString(m_filters[static_cast<size_t>(index)].second));
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    if (!filters.isEmpty())
        m_selected = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    m_path = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return IDOK;
}

} // namespace zelvanto
