#pragma once

#include "CPropVolume.h"

#include <QDialog>

#include <memory>

class CEngineFrame;
class CPropFrequency;
class QKeyEvent;
class QPushButton;
class QTabWidget;

// The engine's settings sheet: page 0 "Source" and page 1 "Frequency", without Apply; OK is
// hidden but still answers the Enter key, and Cancel reads "Close".
class CSettings : public QDialog
{
    Q_OBJECT

public:
    CSettings(const QString& strTitle, CEngineFrame& frame, QWidget* pParent = nullptr);
    ~CSettings() override;
    CEngineFrame& Frame() const { return m_frame; }
    // A mixer control changed: the Source page, when hidden behind the Frequency page, follows.
    void Refresh();
    QTabWidget* Pages() const { return m_pPages; }
    CPropVolume& VolumePage() const { return *m_pVolume; }
    CPropFrequency& FrequencyPage() const { return *m_pFrequency; }
    int GetActiveIndex() const;

    void done(int nResult) override;

protected:
    void showEvent(QShowEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnPageChanged(int nIndex);
    void Activate(int nIndex);
    void Deactivate(int nIndex);

    CEngineFrame& m_frame;
    CEngineVolumeLink m_link;
    QTabWidget* m_pPages;
    CPropVolume* m_pVolume;
    CPropFrequency* m_pFrequency;
    QPushButton* m_pOk = nullptr;
    int m_nActive = -1;
};
