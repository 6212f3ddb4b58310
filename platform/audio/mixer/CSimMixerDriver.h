#pragma once

#include "audio/mixer/MixerDriver.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zephra::platform
{

// A mixer device that exists only in memory, built from a JSON description (docs/audio-mixer.md):
// for tests, and for machines without a sound server. Values live in the object; every write
// reports a control change to the owners, as a sound card's driver does.
class CSimMixerDriver : public IMixerDriver
{
public:
    // Reads a description; one device per entry of "devices" (none for an empty list). False,
    // with a reason in strError, when the text is not a valid description.
    static bool LoadText(const std::string& strText,
                         std::vector<std::unique_ptr<CSimMixerDriver>>& devices,
                         std::string& strError);
    static bool LoadFile(const std::string& strPath,
                         std::vector<std::unique_ptr<CSimMixerDriver>>& devices,
                         std::string& strError);

    SMixerTopology Topology() override;
    MMRESULT GetValues(DWORD dwControlID, std::vector<LONG>& values) override;
    MMRESULT SetValues(DWORD dwControlID, const std::vector<LONG>& values) override;
    void SetChangeHandler(ChangeHandler fnHandler) override;

    // How many writes a control has had: tests use it to tell "nothing written" from "the same
    // values written again".
    int WriteCount(DWORD dwControlID) const;

private:
    friend class CSimMixerBuilder;

    struct SState
    {
        std::vector<LONG> values;
        bool bFailGet = false;
        bool bFailSet = false;
        int nWrites = 0;
    };

    SMixerTopology m_topology;
    mutable std::mutex m_mutex;
    std::map<DWORD, SState> m_state;
    ChangeHandler m_fnChange;
};

} // namespace zephra::platform
