// Zelvanto — choosing a piece picture for a square: the image folder's files
// in a sorted list, listed afresh at every opening.
#pragma once

#include "platform/Dialog.h"

#include <string>

class QListWidget;

class CVeskSelect : public CDialog {
    Q_OBJECT
public:
    explicit CVeskSelect(QWidget* parent = nullptr);

    std::string m_pieceName; // the chosen name, set only by OnPieceChosen
    QListWidget* m_pieceList = nullptr;

    // OK, Enter and a double-click all end here: the selected item's name,
    // or the empty name when nothing is selected.
    void OnPieceChosen();

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
};
