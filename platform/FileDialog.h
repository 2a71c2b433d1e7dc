// Zelvanto — choosing a file to save to or to open.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelvanto {

class CFileDialog {
public:
    // true: an open dialog that also accepts a typed name of a file that
    // does not exist. false: a save dialog that asks before overwriting.
    // Neither sets a filter, a default extension or a starting folder.
    explicit CFileDialog(bool openFileDialog);

    // The kinds of file offered, each a label and the extension it adds to
    // a name typed without one ("png"), and the one chosen first.
    void SetFilters(std::vector<std::pair<std::string, std::string>> filters, int selected = 0);

    int DoModal(); // IDOK when a file was confirmed
    std::string GetPathName() const { return m_path; }
    int GetFilterIndex() const { return m_selected; } // the kind chosen when the dialog ended

private:
    bool m_open;
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_filters;
    int m_selected = 0;
};

} // namespace zelvanto
