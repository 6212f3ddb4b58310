#pragma once

#include "CMixerDevice.h"

#include <memory>
#include <vector>

class QObject;

// The mixer hardware as a model: every mixer device with its destination lines, their sources
// and the controls of each line. Built once; control values are never cached (every read and
// write goes to the mixer). The owner receives the devices' change notifications
// (CMixerNotifyEvent). User-interface thread only.
class CMixerSet
{
public:
    explicit CMixerSet(QObject* pOwner);

    // Null when nIndex is out of range.
    CMixerDevice* GetDevice(int nIndex) const;
    bool HasDevices() const { return m_nCount != 0; }
    int GetCount() const { return m_nCount; }
    QObject* GetOwner() const { return m_pOwner; }

private:
    QObject* m_pOwner;
    std::vector<std::unique_ptr<CMixerDevice>> m_arrDevices;
    int m_nCount = 0;
};
