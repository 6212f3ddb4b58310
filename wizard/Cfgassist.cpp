// The library's one entry point: the configuration wizard, run modally.
#include "CCfgWizStep1.h"
#include "CLineScanDlg.h"
#include "CWizMessageService.h"
#include "CWizardSheetDlg.h"

#include <QApplication>

extern "C" __attribute__((visibility("default"))) int RunConfigurationWizard()
{
    using namespace zephra::platform;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ID_WIZCANCEL; // a host without windows
    // The boxes of the scan take the host's title, as the host's own boxes do.
    SetApplicationTitle(QGuiApplication::applicationDisplayName().toStdString());
    CWizMessageService messages;
    CScopedMessageService messageScope(&messages);

    CLineScanDlgRunner scan;
    CWizSheet sheet(scan);
    CWizardSheetDlg window(sheet);
    scan.SetParentWindow(&window);
    sheet.SetWindow(&window);
    CCfgWizStep1 step1; // deletes every page made during the run
    sheet.AddPage(&step1);
    sheet.Start();
    const int nResult = window.Run();
    sheet.SetWindow(nullptr);
    return nResult;
}
