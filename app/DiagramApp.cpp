// Zelvanto — start-up: the main dialog is the whole program.
#include "app/DiagramApp.h"

#include "ui/BoardDialog.h"

CDiagramApp theApp;

bool CDiagramApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(QStringLiteral("アプリケーション ウィザードで生成されたローカル アプリケーション"));

    CBoardDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal(); // ends only with IDCANCEL
    m_pMainWnd = nullptr;
    return false;
}
