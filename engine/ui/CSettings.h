#pragma once

#include <QDialog>

class CEngineFrame;
class QTabWidget;

// The engine's settings sheet: the volume page and the frequency page, with OK and Cancel.
// The pages' controls come with the sheet's own work; until then they are empty.
class CSettings : public QDialog
{
    Q_OBJECT

public:
    CSettings(const QString& strTitle, CEngineFrame& frame, QWidget* pParent = nullptr);
    CEngineFrame& Frame() const { return m_frame; }
    // A mixer control changed: the pages show the new values.
    void Refresh();
    QTabWidget* Pages() const { return m_pPages; }

private:
    CEngineFrame& m_frame;
    QTabWidget* m_pPages;
};
