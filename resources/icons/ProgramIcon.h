#pragma once

#include <QIcon>

// The programs whose windows carry an icon of their own.
enum class EProgramIcon
{
    Client, // ZPR and zprupdate: the menu entry "org.zephra.ZPR"
    Engine, // Engine and the wizard it runs: "org.zephra.Engine"
};

// The program's icon as the desktop's menu shows it, in every size that the package installs.
QIcon ProgramIcon(EProgramIcon program);

// Makes it the icon of every window of this program that sets none of its own (Qt falls back
// from a window to its parents and then to the application's icon), so dialogs and message boxes
// carry it as well. Without a QGuiApplication it does nothing.
void SetProgramIcon(EProgramIcon program);
